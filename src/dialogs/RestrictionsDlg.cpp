/*
 * Edits one user's unit restrictions as a checklist built from the UserRestrictions table, whose
 * list order fixes each checkbox's index. The constructor ticks the boxes whose keyword appears in
 * the stored ';' list. accept writes back only the keywords of the ticked boxes.
 */
#include "dialogs/RestrictionsDlg.h"

#include "db/W32DatabaseTable.h"
#include "dialogs/CheckList.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

// Keyword, display text and bit for each restriction. The display order differs from the bit
// order, and the bits are not read in this dialog.
const QList<CUserRestriction>& UserRestrictions() {
    static const QList<CUserRestriction> restrictions = {
        {"Buttons", "Hide Restricted Buttons", 0x1},
        {"Readings", "Inhibit New Readings", 0x100},
        {"Details", "Show simplified Protocols List", 0x200},
        {"Worklist", "Block access to Sample Worklist", 0x400},
        {"SampleID", "Disable Sample ID editing", 0x800},
        {"Location", "Disable Sample Location selection", 0x1000},
        {"Comment", "Disable Result Comment editing", 0x4000},
        {"Tagging", "Disable Result Tagging", 0x2000},
        {"Settings", "Block access to Unit Settings", 0x10},
    };
    return restrictions;
}

namespace {
// Same order as UserRestrictions, so checklist index i always matches restriction i.
QStringList RestrictionTexts() {
    QStringList texts;
    for (const CUserRestriction& r : UserRestrictions())
        texts << QString::fromLatin1(r.m_pszText);
    return texts;
}
} // namespace

CRestrictionsDlg::CRestrictionsDlg(CW32DatabaseTable& users, int record, QWidget* parent)
    : QDialog(parent), m_users(users), m_nRecord(record) {
    setObjectName(QStringLiteral("restrictionsDlg"));
    setWindowTitle(QStringLiteral("%1 - %2").arg(users.GetValue(record, QStringLiteral("ID")),
                                                 users.GetValue(record, QStringLiteral("Name"))));
    m_list = new CCheckList(tr("User Unit Restrictions"), RestrictionTexts(), this);
    m_list->setObjectName(QStringLiteral("restrictions"));
    m_list->setMinimumHeight(200);
    // Each keyword is matched case-insensitively; e.g. "readings;Worklist" ticks Inhibit New
    // Readings and Block access to Sample Worklist. Stored entries that match no keyword are
    // ignored here, and so they are dropped by the next accept.
    const QStringList held =
        users.GetValue(record, QStringLiteral("Restrictions")).split(QLatin1Char(';'));
    for (int i = 0; i < UserRestrictions().size(); ++i)
        m_list->SetChecked(i, held.contains(QString::fromLatin1(UserRestrictions()[i].m_pszKeyword),
                                            Qt::CaseInsensitive));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CRestrictionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRestrictionsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(MakeClearSelectRow(m_list, this));
    layout->addWidget(buttons);
    resize(320, sizeHint().height());
}

// Rebuilds the list from the checkboxes in table order, e.g. "Readings;Worklist"; with nothing
// ticked, the field becomes an empty string.
void CRestrictionsDlg::accept() {
    QStringList keywords;
    for (int i = 0; i < UserRestrictions().size(); ++i)
        if (m_list->IsChecked(i))
            keywords << QString::fromLatin1(UserRestrictions()[i].m_pszKeyword);
    m_users.SetValue(m_nRecord, QStringLiteral("Restrictions"), keywords.join(QLatin1Char(';')));
    QDialog::accept();
}
