#pragma once
// Protocol Result Bands Definition: the result bands of one Protocols record and, for a
// multi-tube protocol, its comparison bands, with their range texts. OK writes the record.
#include <QDialog>

class CW32DatabaseTable;
class CNumberedList;
class QCheckBox;
class QLabel;

class CProtocolBandsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultBands = 6;
    static constexpr int kComparisonBands = 4;
    static const QStringList& ColourNames();
    static const QStringList& StatusNames();

    CProtocolBandsDlg(CW32DatabaseTable& protocols, int record, QWidget* parent = nullptr);
    void accept() override;

private:
    struct Bands {
        CNumberedList* m_list;
        int m_nFixed;
        const char* m_pszWord;  // "Result" or "Comparison"
        const char* m_pszValue; // "LIMIT" or "PERCENTAGE"
    };
    void UpdateRange();
    void UpdatePercent();
    bool CheckBands(const Bands& bands);
    static QString Encode(const CNumberedList* list);

    CW32DatabaseTable& m_protocols;
    int m_nRecord;
    int m_nDecimals;
    QString m_strUnits;
    bool m_bMultiTube;
    CNumberedList* m_results;
    CNumberedList* m_comparisons;
    QCheckBox* m_limit;
    QCheckBox* m_relative;
    QCheckBox* m_lock;
    QLabel* m_range;
    QLabel* m_percent;
};
