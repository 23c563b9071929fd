/*
 * Loads one Assays record's DataX and DataY lists, which are ';'-separated, into a numbered list
 * with exactly kPoints rows, missing entries left empty, and its DataFit index into a combo box.
 * The Delete Point and Insert Point buttons act on the list directly. accept compacts the list,
 * then insists that every used row has both an X and a Y. It writes the pairs back as two joined
 * lists plus the fit index, and only then closes the dialog.
 */
#include "dialogs/AssayDlg.h"

#include "db/W32DatabaseTable.h"
#include "dialogs/NumberedList.h"
#include "platform/W32Prompt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A list value read as exactly `count` entries, missing ones empty.
QStringList Entries(const QString& list, int count) {
    // An empty value gives no entries, not one empty entry as a split would. The list is then cut
    // or padded to count: with count 10, "1;2;3" gives three values and seven empty strings, and
    // twelve values keep only the first ten.
    QStringList entries = list.isEmpty() ? QStringList() : list.split(QLatin1Char(';'));
    entries = entries.mid(0, count);
    while (entries.size() < count)
        entries << QString();
    return entries;
}

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Without auto-default, a button that has focus does not become the dialog's default, so Enter
    // still goes to OK.
    button->setAutoDefault(false);
    return button;
}
} // namespace

CAssayDlg::CAssayDlg(CW32DatabaseTable& assays, int record, QWidget* parent)
    : QDialog(parent), m_assays(assays), m_nRecord(record) {
    setObjectName(QStringLiteral("assayDlg"));
    setWindowTitle(tr("Assay Data Definition") + QStringLiteral(" - ") +
                   assays.GetValue(record, QStringLiteral("Name")));
    // The two rules belong to the two value columns, which accept reads as cells 0 and 1. X is an
    // integer from 0 to 16777216, and Y is a number from -9999.999 to 100000000 with 3 decimals.
    m_list = new CNumberedList(
        {tr("N"), tr("X: RLU"), tr("Y: Reading")},
        {CCellRule::Int(0, 16777216), CCellRule::Number(-9999.999, 100000000, 3, false)}, kPoints,
        this);
    m_list->setObjectName(QStringLiteral("points"));
    m_list->setColumnWidth(0, 25);
    // 75 * 3 / 2 is 112 pixels and 100 * 3 / 2 is 150 pixels.
    m_list->setColumnWidth(1, 75 * 3 / 2);
    m_list->setColumnWidth(2, 100 * 3 / 2);
    m_list->horizontalHeader()->setStretchLastSection(true);
    const QStringList xs = Entries(assays.GetValue(record, QStringLiteral("DataX")), kPoints);
    const QStringList ys = Entries(assays.GetValue(record, QStringLiteral("DataY")), kPoints);
    QList<QStringList> rows;
    for (int i = 0; i < kPoints; ++i)
        rows << QStringList{xs[i], ys[i]};
    m_list->SetRows(rows);
    // The header height plus kPoints rows of the default row height, plus 4 pixels.
    m_list->setMinimumHeight(m_list->horizontalHeader()->height() +
                             kPoints * m_list->verticalHeader()->defaultSectionSize() + 4);

    auto* deletePoint = MakeButton(tr("Delete Point"), "deletePoint", this);
    auto* insertPoint = MakeButton(tr("Insert Point"), "insertPoint", this);
    connect(deletePoint, &QPushButton::clicked, m_list, &CNumberedList::DeleteRow);
    connect(insertPoint, &QPushButton::clicked, m_list, &CNumberedList::InsertRow);
    m_fit = new QComboBox(this);
    m_fit->setObjectName(QStringLiteral("dataFit"));
    m_fit->addItem(tr("Linear Interpolation"));
    // A stored DataFit outside the combo's range is clamped: with the single item here, any stored
    // value shows index 0.
    m_fit->setCurrentIndex(
        qBound(0, assays.GetNumber(record, QStringLiteral("DataFit")), m_fit->count() - 1));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CAssayDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAssayDlg::reject);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(deletePoint);
    rowButtons->addWidget(insertPoint);
    rowButtons->addStretch(1);
    auto* fitRow = new QHBoxLayout;
    fitRow->addWidget(new QLabel(tr("Data Fit Method:"), this));
    fitRow->addWidget(m_fit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Standard Curve Data Set:"), this));
    layout->addWidget(m_list, 1);
    layout->addLayout(rowButtons);
    layout->addLayout(fitRow);
    layout->addWidget(buttons);
    resize(360, sizeHint().height());
}

void CAssayDlg::accept() {
    // Compact must succeed before any cell is read; when it fails, the user is told the point
    // limit and the dialog stays open.
    if (!m_list->Compact()) {
        W32Message(QStringLiteral("Please enter a maximum of %1 data points.").arg(kPoints));
        return;
    }
    QStringList xs, ys;
    for (int r = 0; r < kPoints; ++r) {
        const QString x = m_list->Cell(r, 0), y = m_list->Cell(r, 1);
        // Rows empty in both columns are skipped. A row with only one value is selected, and OK is
        // refused without writing anything.
        if (x.isEmpty() && y.isEmpty()) continue;
        if (x.isEmpty() || y.isEmpty()) {
            m_list->SelectRow(r);
            W32Message(QStringLiteral("Please enter an equal number of data point pairs in the X "
                                      "and Y columns."));
            return;
        }
        xs << x;
        ys << y;
    }
    // With no pairs at all, a single 0;0 pair is stored, so DataX and DataY are never written
    // empty.
    if (xs.isEmpty()) {
        xs << QStringLiteral("0");
        ys << QStringLiteral("0");
    }
    // X and Y are joined in the same row order, so the i-th entries stay a pair. Rows (1, 10) and
    // (5, 50) give DataX "1;5" and DataY "10;50".
    m_assays.SetValue(m_nRecord, QStringLiteral("DataX"), xs.join(QLatin1Char(';')));
    m_assays.SetValue(m_nRecord, QStringLiteral("DataY"), ys.join(QLatin1Char(';')));
    m_assays.SetValue(m_nRecord, QStringLiteral("DataFit"), QString::number(m_fit->currentIndex()));
    QDialog::accept();
}
