#pragma once
// User Restrictions: what one user may not do on the Units, stored as keywords in the user's
// "Restrictions" list.
#include <QDialog>
#include <QList>

class CW32DatabaseTable;
class CCheckList;

struct CUserRestriction {
    const char* m_pszKeyword;
    const char* m_pszText;
    int m_nBit;
};
// In list order.
const QList<CUserRestriction>& UserRestrictions();

class CRestrictionsDlg : public QDialog {
    Q_OBJECT
public:
    CRestrictionsDlg(CW32DatabaseTable& users, int record, QWidget* parent = nullptr);
    void accept() override;

private:
    CW32DatabaseTable& m_users;
    int m_nRecord;
    CCheckList* m_list;
};
