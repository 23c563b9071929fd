#pragma once
// The application's view of a table: reference code, name field, Locked and Active fields and
// one display style per column, decoded from the column descriptions of the template.
#include "db/W32DatabaseTable.h"

#include <QList>
#include <QString>
#include <cstdint>

// One or two characters as a 16-bit code: the first in the high byte.
constexpr uint16_t Q47Code(char first, char second = 0) {
    return second ? static_cast<uint16_t>((static_cast<uint8_t>(first) << 8) |
                                          static_cast<uint8_t>(second))
                  : static_cast<uint8_t>(first);
}
uint16_t Q47CodeOf(const QString& text); // "" -> 0, "N" -> 'N', "PU" -> ('P' << 8) + 'U'

struct CFieldStyle {
    QString m_strTitle;
    int m_nAlign = 0;  // 0 left, 1 right, 2 centre
    int m_nWidth = 75; // 0 for a hidden column
    uint16_t m_wType = 0;
    uint16_t m_wType2 = 0;
    int m_nMin = 0;
    int m_nMax = 0;
    double m_dMinValue = 0;
    double m_dMaxValue = 0;
    bool m_bLimited = false;

    // Decodes a column description; `inspect` decorates it for checking the template.
    static CFieldStyle Decode(const QString& fieldName, const QString& remarks, bool isNameField,
                              bool inspect);
};

// A part of a column description that names a symbolic limit, replaced by its value.
QString Q47ResolveLimit(const QString& part);

class CQ47DatabaseTable : public CW32DatabaseTable {
public:
    CQ47DatabaseTable(const QString& name, uint16_t referenceCode, const QString& nameField)
        : CW32DatabaseTable(name), m_wReferenceCode(referenceCode), m_strNameField(nameField) {}

    // After reading: field positions, styles, and for referenced tables the UID index.
    void Prepare(bool inspect);
    const CFieldStyle& GetStyle(int field) const;

    uint16_t m_wReferenceCode;
    QString m_strNameField;
    int m_nNameField = -1;
    int m_nLockedField = -1;
    int m_nActiveField = -1;
    QList<CFieldStyle> m_styles;
};

// List values: numbers separated by ';'. Reading with a fixed count cuts or fills with zeros
// and tells how many values were present.
QList<int> Q47ReadIntList(const QString& text, int count = -1, int* present = nullptr);
QList<double> Q47ReadRealList(const QString& text, int count = -1, int* present = nullptr);
QString Q47WriteIntList(const QList<int>& values);
QString Q47WriteRealList(const QList<double>& values, int decimals);
