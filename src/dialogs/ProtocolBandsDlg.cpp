/*
 * Edits the band definitions of one Protocols record: result bands always, and comparison bands
 * only when the record's Method is 2 or more. The constructor decodes the stored ';' lists into
 * two numbered lists. It wires their edits and the two checkboxes to UpdateRange and
 * UpdatePercent, and disables the comparison half for a single-tube protocol. accept validates
 * with CheckBands before any field is written, so a rejected entry leaves the record as it was and
 * the dialog open. Each band is four cells in rule order: value, text, colour, status.
 */
#include "dialogs/ProtocolBandsDlg.h"

#include "db/W32DatabaseTable.h"
#include "dialogs/BandTexts.h"
#include "dialogs/NumberedList.h"
#include "platform/W32Prompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Splits a stored list into exactly `bands` rows of four cells, taking four entries per band in
// order. Short or empty input is padded with empty cells, and entries past bands*4 are dropped.
// For example, "0;Low;GREEN;Good;5;High;RED;Bad" with 6 bands gives two filled rows and four rows
// of empty strings.
QList<QStringList> Decode(const QString& list, int bands) {
    QStringList entries = list.isEmpty() ? QStringList() : list.split(QLatin1Char(';'));
    QList<QStringList> rows;
    for (int b = 0; b < bands; ++b) {
        QStringList row = entries.mid(b * 4, 4);
        while (row.size() < 4)
            row << QString();
        rows << row;
    }
    return rows;
}

QStringList Column(const CNumberedList* list, int column) {
    QStringList cells;
    for (int r = 0; r < list->rowCount(); ++r)
        cells << list->Cell(r, column);
    return cells;
}

CNumberedList* MakeBandList(const QString& valueTitle, const CCellRule& valueRule, int rows,
                            const char* name, QWidget* parent) {
    // One rule per data cell, in the same order as the cells Decode fills and Encode writes; the
    // colour and status cells accept only the names of the two static lists.
    const QList<CCellRule> rules = {valueRule, CCellRule::Chars(12),
                                    CCellRule::OneOf(CProtocolBandsDlg::ColourNames()),
                                    CCellRule::OneOf(CProtocolBandsDlg::StatusNames())};
    auto* list = new CNumberedList({QObject::tr("Band"), valueTitle, QObject::tr("Text"),
                                    QObject::tr("Colour"), QObject::tr("Status")},
                                   rules, rows, parent);
    list->setObjectName(QString::fromLatin1(name));
    // Fixed column widths, so the minimum width set below (50 + 4×100 + 4 = 454) fits all five
    // columns and the horizontal scroll bar can stay off.
    list->setColumnWidth(0, 50);
    for (int c = 1; c < 5; ++c)
        list->setColumnWidth(c, 100);
    // Tall enough for every band row without scrolling: the header, plus one default row height
    // per band, plus 4. For example, a 24-pixel header with six 30-pixel rows gives 24 + 180 + 4 =
    // 208.
    list->setMinimumHeight(list->horizontalHeader()->sizeHint().height() +
                           rows * list->verticalHeader()->defaultSectionSize() + 4);
    list->setMinimumWidth(50 + 4 * 100 + 4);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so a band button never becomes the dialog's default button for Enter just
    // because it has focus.
    button->setAutoDefault(false);
    return button;
}

// The object names given here are how the constructor later finds the comparison buttons to
// disable them.
QHBoxLayout* RowButtons(CNumberedList* list, const char* deleteName, const char* insertName,
                        QWidget* parent, QWidget* check, QLabel* text) {
    auto* deleteBand = MakeButton(QObject::tr("Delete Band"), deleteName, parent);
    auto* insertBand = MakeButton(QObject::tr("Insert Band"), insertName, parent);
    QObject::connect(deleteBand, &QPushButton::clicked, list, &CNumberedList::DeleteRow);
    QObject::connect(insertBand, &QPushButton::clicked, list, &CNumberedList::InsertRow);
    auto* row = new QHBoxLayout;
    row->addWidget(deleteBand);
    row->addWidget(insertBand);
    row->addSpacing(12);
    row->addWidget(check);
    row->addStretch(1);
    row->addWidget(text);
    return row;
}
} // namespace

// Built once on first call; the order is the order offered in the Colour cells, with "None" first.
const QStringList& CProtocolBandsDlg::ColourNames() {
    static const QStringList names = {"None",  "BLACK",  "GREY",   "BLUE",
                                      "GREEN", "YELLOW", "ORANGE", "RED"};
    return names;
}

const QStringList& CProtocolBandsDlg::StatusNames() {
    static const QStringList names = {"None", "Good", "Uncertain", "Bad", "Flagged", "Invalid"};
    return names;
}

CProtocolBandsDlg::CProtocolBandsDlg(CW32DatabaseTable& protocols, int record, QWidget* parent)
    : QDialog(parent), m_protocols(protocols), m_nRecord(record) {
    setObjectName(QStringLiteral("protocolBandsDlg"));
    setWindowTitle(
        QStringLiteral("%1: %2").arg(protocols.GetValue(record, QStringLiteral("Name")),
                                     protocols.GetValue(record, QStringLiteral("Description"))));
    // Decimal places are clamped to 0..6 before they shape the value rule and the range text; e.g.
    // a stored 9 becomes 6 and a negative value becomes 0.
    m_nDecimals = qBound(0, protocols.GetNumber(record, QStringLiteral("DPs")), 6);
    m_strUnits = protocols.GetValue(record, QStringLiteral("Units"));
    // Method 2 and above counts as multi-tube. Below that, the comparison list is never filled
    // from PercentBands, and Relative Result starts unchecked even if PercentStyle is set.
    m_bMultiTube = protocols.GetNumber(record, QStringLiteral("Method")) >= 2;

    m_results =
        MakeBandList(tr("Lower Limit"), CCellRule::Number(-9999.999, 100000000, m_nDecimals, true),
                     kResultBands, "resultBands", this);
    m_results->SetRows(
        Decode(protocols.GetValue(record, QStringLiteral("ResultBands")), kResultBands));
    m_comparisons = MakeBandList(tr("Percentage"), CCellRule::Int(0, 10000), kComparisonBands,
                                 "comparisonBands", this);
    if (m_bMultiTube)
        m_comparisons->SetRows(
            Decode(protocols.GetValue(record, QStringLiteral("PercentBands")), kComparisonBands));

    QFont bold = font();
    bold.setBold(true);
    m_limit = new QCheckBox(tr("Limit Result"), this);
    m_limit->setObjectName(QStringLiteral("limitResult"));
    m_limit->setChecked(protocols.GetFlag(record, QStringLiteral("LimitResult")));
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("rangeText"));
    m_range->setFont(bold);
    m_relative = new QCheckBox(tr("Relative Result"), this);
    m_relative->setObjectName(QStringLiteral("relativeResult"));
    m_relative->setChecked(m_bMultiTube &&
                           protocols.GetFlag(record, QStringLiteral("PercentStyle")));
    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("percentText"));
    m_lock = new QCheckBox(tr("Lock Result Status"), this);
    m_lock->setObjectName(QStringLiteral("lockStatus"));
    m_lock->setChecked(protocols.GetFlag(record, QStringLiteral("LockStatus")));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CProtocolBandsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CProtocolBandsDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Result Banding: \"Single Tube\" and \"Control\" Test Results"), this));
    layout->addWidget(m_results);
    layout->addLayout(
        RowButtons(m_results, "deleteResultBand", "insertResultBand", this, m_limit, m_range));
    layout->addSpacing(8);
    auto* comparisonTitle = new QLabel(tr("Comparison Bands: Multi-Tube Test Results (as a "
                                          "percentage of \"Control\" Test Result)"),
                                       this);
    layout->addWidget(comparisonTitle);
    layout->addWidget(m_comparisons);
    QHBoxLayout* comparisonRow = RowButtons(m_comparisons, "deleteComparisonBand",
                                            "insertComparisonBand", this, m_relative, m_percent);
    layout->addLayout(comparisonRow);
    layout->addSpacing(8);
    layout->addWidget(m_lock);
    layout->addWidget(buttons);

    // The buttons are found by the object names RowButtons gave them. With the list, checkbox and
    // label also disabled, no part of the comparison half can be edited for a single-tube
    // protocol.
    if (!m_bMultiTube) {
        for (const char* name : {"deleteComparisonBand", "insertComparisonBand"})
            findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(false);
        m_comparisons->setEnabled(false);
        m_relative->setEnabled(false);
        m_percent->setEnabled(false);
    }
    connect(m_results, &CNumberedList::Edited, this, &CProtocolBandsDlg::UpdateRange);
    connect(m_limit, &QCheckBox::clicked, this, &CProtocolBandsDlg::UpdateRange);
    connect(m_comparisons, &CNumberedList::Edited, this, &CProtocolBandsDlg::UpdatePercent);
    connect(m_relative, &QCheckBox::clicked, this, &CProtocolBandsDlg::UpdatePercent);
    // Both labels are filled once here, because the connected signals only fire on later edits and
    // clicks.
    UpdateRange();
    UpdatePercent();
}

void CProtocolBandsDlg::UpdateRange() {
    m_range->setText(RangeText(m_limit->isChecked(), CheckBandValues(Column(m_results, 0)),
                               m_nDecimals, m_strUnits));
}

// For a single-tube protocol the percentage label stays empty whatever the list holds.
void CProtocolBandsDlg::UpdatePercent() {
    m_percent->setText(m_bMultiTube ? PercentText(m_relative->isChecked(),
                                                  CheckBandValues(Column(m_comparisons, 0)))
                                    : QString());
}

// Runs three checks in order and stops at the first failure with a message. Compact must succeed,
// every non-empty row must have all four cells filled, and the value column must pass
// CheckBandValues. Returns true only when all three pass.
bool CProtocolBandsDlg::CheckBands(const Bands& bands) {
    const QString word = QString::fromLatin1(bands.m_pszWord);
    if (!bands.m_list->Compact()) {
        W32Message(
            QStringLiteral("Please enter a maximum of %1 %2 Bands.").arg(bands.m_nFixed).arg(word));
        return false;
    }
    for (int r = 0; r < bands.m_list->rowCount(); ++r) {
        if (bands.m_list->IsRowEmpty(r)) continue;
        for (int c = 0; c < 4; ++c) {
            if (!bands.m_list->Cell(r, c).isEmpty()) continue;
            // Selects the first incomplete row so the message points at it; rows that are fully
            // empty were skipped above, so a blank band is never reported.
            bands.m_list->SelectRow(r);
            W32Message(QStringLiteral("Please complete all data fields in the %1 Band.").arg(word));
            return false;
        }
    }
    if (!CheckBandValues(Column(bands.m_list, 0)).m_bValid) {
        W32Message(QStringLiteral("Please enter at least two %1 Bands with the %2 values in "
                                  "ascending order.")
                       .arg(word, QString::fromLatin1(bands.m_pszValue)));
        return false;
    }
    return true;
}

// Writes the non-empty rows as four ';'-separated cells each, in row order. For example, rows (0,
// Low, GREEN, Good) and (5, High, RED, Bad) give "0;Low;GREEN;Good;5;High;RED;Bad", which Decode
// reads back into the same rows. Trailing ';' left by empty final cells are chopped, and Decode
// pads them back; all rows empty gives an empty string.
QString CProtocolBandsDlg::Encode(const CNumberedList* list) {
    QStringList entries;
    for (int r = 0; r < list->rowCount(); ++r)
        if (!list->IsRowEmpty(r))
            for (int c = 0; c < 4; ++c)
                entries << list->Cell(r, c);
    QString text = entries.join(QLatin1Char(';'));
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text;
}

void CProtocolBandsDlg::accept() {
    // Both checks run before the first SetValue, so a failure returns with the record untouched
    // and the dialog still open for correction.
    if (!CheckBands({m_results, kResultBands, "Result", "LIMIT"})) return;
    if (m_bMultiTube && !CheckBands({m_comparisons, kComparisonBands, "Comparison", "PERCENTAGE"}))
        return;
    // Flags are stored as "1" or "0". For a single-tube protocol, both percentage fields are
    // overwritten with empty strings rather than kept.
    auto set = [this](const char* field, const QString& value) {
        m_protocols.SetValue(m_nRecord, QString::fromLatin1(field), value);
    };
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    set("LockStatus", flag(m_lock->isChecked()));
    set("ResultBands", Encode(m_results));
    set("LimitResult", flag(m_limit->isChecked()));
    set("PercentBands", m_bMultiTube ? Encode(m_comparisons) : QString());
    set("PercentStyle", m_bMultiTube ? flag(m_relative->isChecked()) : QString());
    // Closes only after every field has been set.
    QDialog::accept();
}
