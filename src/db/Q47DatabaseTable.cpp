/*
 * Turns the remarks of each table field into a display and validation style, and reads and writes
 * semicolon-separated lists of numbers. A remark holds, in order, the title, alignment, type
 * codes, min and max lengths, and min and max values. A limit may be a named constant from the
 * Limits table. Prepare builds one style per field after a table has been read, and GetStyle
 * returns a default style for any index outside that list.
 */
#include "db/Q47DatabaseTable.h"

#include <QHash>

namespace {
const QHash<QString, QString>& Limits() {
    // Named limits and their values as text; W32ToInt or W32ToReal converts them after
    // Q47ResolveLimit has looked them up.
    static const QHash<QString, QString> limits = {
        {"MAX_NAME_SIZE", "50"},
        {"MAX_NOTE_SIZE", "250"},
        {"MAX_UNIT_NAME", "30"},
        {"MAX_PATIENTID_SIZE", "20"},
        {"MAX_SAMPLEID_SIZE", "16"},
        {"MAX_MEAS_DATA_SIZE", "600"},
        {"MAX_MEAS_WINDOW_SIZE", "120"},
        {"MAX_RESULT_UNITS", "7"},
        {"MAX_RESULT_DPS", "3"},
        {"MAX_ASSAY_NAME", "20"},
        {"MAX_ASSAY_POINTS", "10"},
        {"MIN_ASSAY_SCALER", "1.0E-6f"},
        {"MAX_ASSAY_SCALER", "1.0E+6f"},
        {"MAX_PROTOCOL_NAME", "12"},
        {"MAX_PROTOCOL_DESCR", "40"},
        {"MAX_PROTOCOL_BARCODE", "16"},
        {"MAX_USER_ID", "5"},
        {"MAX_USER_NAME", "20"},
        {"MAX_PASSWORD_SIZE", "20"},
        {"MAX_LOCATION_NAME", "40"},
    };
    return limits;
}

template <typename T, typename Convert>
QList<T> ReadList(const QString& text, int count, int* present, Convert convert) {
    QList<T> values;
    if (!text.isEmpty())
        for (const QString& part : text.split(';'))
            values << convert(part.trimmed());
    if (present) *present = static_cast<int>(values.size());
    if (count >= 0) {
        values.resize(qMin<qsizetype>(values.size(), count));
        while (values.size() < count)
            values << T(0);
    }
    return values;
}
} // namespace

// Only the first one or two Latin-1 characters form the code; empty text gives 0, and characters
// past the second are ignored.
uint16_t Q47CodeOf(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty()) return 0;
    return bytes.size() == 1 ? Q47Code(bytes[0]) : Q47Code(bytes[0], bytes[1]);
}

QString Q47ResolveLimit(const QString& part) {
    // Only text longer than two characters that starts with a letter is looked up, and an unknown
    // name gives "0". For example, "MAX_NAME_SIZE" gives "50", while "12" is returned unchanged.
    if (part.size() > 2 && part[0].isLetter()) return Limits().value(part, QStringLiteral("0"));
    return part;
}

CFieldStyle CFieldStyle::Decode(const QString& fieldName, const QString& remarks, bool isNameField,
                                bool inspect) {
    const QStringList parts = remarks.split(';');
    auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
    CFieldStyle style;
    // A title of "$" means the field's own name.
    style.m_strTitle = part(0) == QLatin1String("$") ? fieldName : part(0);
    const QString align = part(1);
    // R gives 1 and C gives 2; any other text gives 0. A "*" in the same position sets the width
    // to 0 instead of 75.
    style.m_nAlign = align == QLatin1String("R") ? 1 : align == QLatin1String("C") ? 2 : 0;
    style.m_nWidth = align == QLatin1String("*") ? 0 : 75;
    const QString codes = part(2);
    const qsizetype at = codes.indexOf('@');
    // "A@B" gives a second type code B and "A@" repeats the first; without '@', m_wType2 keeps its
    // default.
    style.m_wType = Q47CodeOf(at < 0 ? codes : codes.left(at));
    if (at >= 0) {
        const QString second = codes.mid(at + 1);
        style.m_wType2 = second.isEmpty() ? style.m_wType : Q47CodeOf(second);
    }
    style.m_nMin = W32ToInt(Q47ResolveLimit(part(3)));
    style.m_nMax = W32ToInt(Q47ResolveLimit(part(4)));
    style.m_dMinValue = W32ToReal(Q47ResolveLimit(part(5)));
    style.m_dMaxValue = W32ToReal(Q47ResolveLimit(part(6)));
    // A field is limited only when it has a type and a nonzero min or max.
    style.m_bLimited = style.m_wType != 0 && (style.m_nMin != 0 || style.m_nMax != 0);
    // Inspect titles show '=' for the name field, the field name in brackets when it differs from
    // the title, and the raw type codes. Fields of width 0 are given width 75 and a leading '*'.
    if (inspect) {
        if (isNameField) style.m_strTitle.prepend('=');
        if (style.m_strTitle != fieldName)
            style.m_strTitle += QStringLiteral(" [%1]").arg(fieldName);
        style.m_strTitle += QStringLiteral(" ('%1')").arg(part(2));
        if (style.m_nWidth == 0) {
            style.m_nWidth = 75;
            style.m_strTitle.prepend('*');
        }
    }
    return style;
}

void CQ47DatabaseTable::Prepare(bool inspect) {
    m_nLockedField = GetFieldIndex(QStringLiteral("Locked"));
    m_nActiveField = GetFieldIndex(QStringLiteral("Active"));
    // Without a name field, m_nNameField is -1, so no style is marked as the name field.
    m_nNameField = m_strNameField.isEmpty() ? -1 : GetFieldIndex(m_strNameField);
    // Styles are rebuilt on every call so they match the fields just read.
    m_styles.clear();
    for (int i = 0; i < GetFieldCount(); ++i)
        m_styles << CFieldStyle::Decode(m_fields[i].m_strName, m_fields[i].m_strRemarks,
                                        i == m_nNameField, inspect);
    // Only a table with a reference code gets a reference field and a UID index.
    if (m_wReferenceCode != 0) {
        SetReferenceField(m_strNameField);
        BuildUidIndex();
    }
}

const CFieldStyle& CQ47DatabaseTable::GetStyle(int field) const {
    // A shared default style is returned for any index outside the decoded fields.
    static const CFieldStyle none;
    return field >= 0 && field < m_styles.size() ? m_styles[field] : none;
}

QList<int> Q47ReadIntList(const QString& text, int count, int* present) {
    return ReadList<int>(text, count, present, [](const QString& s) { return W32ToInt(s); });
}

QList<double> Q47ReadRealList(const QString& text, int count, int* present) {
    return ReadList<double>(text, count, present, [](const QString& s) { return W32ToReal(s); });
}

QString Q47WriteIntList(const QList<int>& values) {
    QStringList parts;
    for (int value : values)
        parts << QString::number(value);
    return parts.join(';');
}

QString Q47WriteRealList(const QList<double>& values, int decimals) {
    QStringList parts;
    for (double value : values)
        parts << QString::asprintf("%1.*f", decimals, value);
    return parts.join(';');
}
