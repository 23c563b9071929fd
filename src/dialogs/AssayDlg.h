#pragma once
// Assay Data Definition: the standard curve of one Assays record as ten numbered points and its
// data fit method. OK writes the record (it becomes changed); saving is the page's business.
#include <QDialog>

class CW32DatabaseTable;
class CNumberedList;
class QComboBox;

class CAssayDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPoints = 10;
    CAssayDlg(CW32DatabaseTable& assays, int record, QWidget* parent = nullptr);
    void accept() override;

private:
    CW32DatabaseTable& m_assays;
    int m_nRecord;
    CNumberedList* m_list;
    QComboBox* m_fit;
};
