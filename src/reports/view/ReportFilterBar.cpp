/*
 * The filter row of the reports view: a range choice with two date edits, and pickers for site,
 * location and protocol. A quick range writes its dates into the disabled edits with their signals
 * blocked, and only "From - to" lets them be edited. Every user change ends in Changed, after
 * which callers read the choices through Apply. SetNames refills the pickers from the name triples
 * and keeps each choice still on offer. Choosing a site narrows the locations to that site.
 */
#include "reports/view/ReportFilterBar.h"

#include "reports/view/ReportRange.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

namespace {
// Item data marking the "From - to" choice among the quick ranges' values.
constexpr int kCustomRange = -1;

QComboBox* MakePicker(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setMinimumContentsLength(10);
    return box;
}

QDateEdit* MakeDate(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The edits start at today and stay disabled until "From - to" is chosen.
    edit->setDate(QDate::currentDate());
    edit->setEnabled(false);
    return edit;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
} // namespace

ReportFilterBar::ReportFilterBar(QWidget* parent)
    : QWidget(parent), m_pRange(MakePicker(this, "rangeChoice")),
      m_pFrom(MakeDate(this, "fromDate")), m_pTo(MakeDate(this, "toDate")),
      m_pSite(MakePicker(this, "sitePicker")), m_pLocation(MakePicker(this, "locationPicker")),
      m_pProtocol(MakePicker(this, "protocolPicker")) {
    setObjectName(QStringLiteral("reportFilterBar"));
    m_pRange->addItem(tr("All dates"), int(ReportQuickRange::AllDates));
    m_pRange->addItem(tr("This month"), int(ReportQuickRange::ThisMonth));
    m_pRange->addItem(tr("Last month"), int(ReportQuickRange::LastMonth));
    m_pRange->addItem(tr("Last 12 months"), int(ReportQuickRange::Last12Months));
    m_pRange->addItem(tr("This year"), int(ReportQuickRange::ThisYear));
    m_pRange->addItem(tr("From - to"), kCustomRange);
    // With no names yet, each picker holds only "(all)".
    for (QComboBox* box : {m_pSite, m_pLocation, m_pProtocol})
        Fill(*box, {});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Caption(tr("&Range:"), m_pRange, this));
    layout->addWidget(m_pRange);
    layout->addWidget(m_pFrom);
    layout->addWidget(Caption(tr("to"), m_pTo, this));
    layout->addWidget(m_pTo);
    layout->addSpacing(12);
    layout->addWidget(Caption(tr("&Site:"), m_pSite, this));
    layout->addWidget(m_pSite);
    layout->addWidget(Caption(tr("&Location:"), m_pLocation, this));
    layout->addWidget(m_pLocation);
    layout->addWidget(Caption(tr("&Protocol:"), m_pProtocol, this));
    layout->addWidget(m_pProtocol);
    layout->addStretch(1);

    // activated fires only on a user's choice, so the programmatic refills in Fill never trigger
    // these slots.
    connect(m_pRange, &QComboBox::activated, this, &ReportFilterBar::QuickRangeChosen);
    for (QDateEdit* edit : {m_pFrom, m_pTo})
        connect(edit, &QDateEdit::dateChanged, this, &ReportFilterBar::DatesEdited);
    connect(m_pSite, &QComboBox::activated, this, &ReportFilterBar::SiteChosen);
    for (QComboBox* box : {m_pLocation, m_pProtocol})
        connect(box, &QComboBox::activated, this, &ReportFilterBar::Changed);
}

void ReportFilterBar::QuickRangeChosen() {
    const int choice = m_pRange->currentData().toInt();
    const bool custom = choice == kCustomRange;
    m_pFrom->setEnabled(custom);
    m_pTo->setEnabled(custom);
    if (!custom) {
        const auto [from, to] = QuickRangeDates(ReportQuickRange(choice), m_today);
        // The blockers keep setDate from reaching DatesEdited, so one Changed follows below. An
        // invalid end leaves that edit's date as it was.
        const QSignalBlocker blockFrom(m_pFrom), blockTo(m_pTo);
        if (from.isValid()) m_pFrom->setDate(from);
        if (to.isValid()) m_pTo->setDate(to);
    }
    emit Changed();
}

void ReportFilterBar::DatesEdited() {
    // While a quick range is chosen the edits are disabled, and their date changes are not
    // reported.
    if (m_pRange->currentData().toInt() == kCustomRange) emit Changed();
}

void ReportFilterBar::SiteChosen() {
    // The refill re-reads the site just chosen. The location choice survives only if that site has
    // it, and otherwise falls back to "(all)".
    SetNames(m_names); // the locations of that site
    emit Changed();
}

void ReportFilterBar::Apply(ReportOptions& options) const {
    // "All dates" sends invalid dates, meaning no bound. Every other choice sends the edits'
    // dates, which QuickRangeChosen filled for the quick ranges.
    const bool all = m_pRange->currentData().toInt() == int(ReportQuickRange::AllDates);
    options.m_from = all ? QDate() : m_pFrom->date();
    options.m_to = all ? QDate() : m_pTo->date();
    options.m_strSite = Chosen(*m_pSite);
    options.m_strLocation = Chosen(*m_pLocation);
    options.m_strProtocol = Chosen(*m_pProtocol);
}

QString ReportFilterBar::Site() const {
    return Chosen(*m_pSite);
}

QString ReportFilterBar::Location() const {
    return Chosen(*m_pLocation);
}

void ReportFilterBar::SetNames(const ReportNames& names) {
    m_names = names;
    // The site is read before the refill, to narrow the locations.
    const QString site = Chosen(*m_pSite);
    QStringList sites, locations, protocols;
    for (const QStringList& triple : names) {
        sites << triple.value(0);
        // A short triple yields empty names, which Fill removes.
        if (site.isEmpty() || triple.value(0) == site) locations << triple.value(1);
        protocols << triple.value(2);
    }
    Fill(*m_pSite, sites);
    Fill(*m_pLocation, locations);
    Fill(*m_pProtocol, protocols);
}

void ReportFilterBar::Fill(QComboBox& box, QStringList entries) {
    entries.removeAll(QString());
    // Entries are ordered ignoring case, and ties are broken by case. So "nord", "Ost" and "Nord"
    // become "Nord", "nord", "Ost".
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    entries.removeDuplicates();
    const QString chosen = Chosen(box);
    // The blocker keeps clear() and the refill from emitting the box's index-change signals.
    const QSignalBlocker block(&box);
    box.clear();
    // "(all)" carries no data, so Chosen reads it as empty, meaning no filter.
    box.addItem(tr("(all)"));
    for (const QString& entry : std::as_const(entries))
        box.addItem(entry, entry);
    // findData gives -1 when the former choice is gone, which falls back to index 0, "(all)".
    box.setCurrentIndex(std::max(0, box.findData(chosen)));
}

QString ReportFilterBar::Chosen(const QComboBox& box) {
    // This returns the current item's data, never its shown text, so "(all)" yields an empty
    // string.
    return box.currentData().toString();
}
