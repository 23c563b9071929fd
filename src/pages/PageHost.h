#pragma once
// What a page needs from the main window: the protection checks, the record dialogs that edit
// one record in place, going to a referenced record, the other pages and the progress report.
// Each page is given one host; a stand-in that allows everything serves the tests.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class CPageView;
class CQ47DatabaseTable;
class CW32Progress;

enum PageEditAction { PA_ADD = 0x2, PA_MODIFY = 0x4, PA_DELETE = 0x8 };

class PageHost {
public:
    virtual ~PageHost() = default;

    // The page-action check: an action bit of PageEditAction for the page identity; false refuses
    // (after the host's own question and login).
    virtual bool CheckPageAction(int action, int pageIdentity) = 0;
    // The check of one protected feature by its name ("Change User Password").
    virtual bool CheckProtectedAction(const QString& feature) = 0;

    // The password dialog for the user `userId`; `stored` is the stored password number (empty
    // for none) and becomes the new one. True when the person confirmed.
    virtual bool EditPassword(const QString& userId, QString& stored) = 0;
    // Dialogs that change one record of the table themselves; true when they ended with OK.
    virtual bool EditRestrictions(CQ47DatabaseTable& table, int record) = 0;
    virtual bool EditProtocolBands(CQ47DatabaseTable& table, int record) = 0;
    virtual bool EditAssay(CQ47DatabaseTable& table, int record) = 0;
    virtual bool EditConnectivity(CQ47DatabaseTable& table, int record) = 0;

    // Shows the page of the table with this reference code, its record named `text` selected.
    virtual void GoToDefinition(uint16_t referenceCode, const QString& text) = 0;
    // The page with this caption (without regard to case), nullptr when none.
    virtual CPageView* FindPage(const QString& caption) = 0;
    // A filter was stored: the Filters page shows the table again.
    virtual void FiltersChanged() = 0;
    // A progress report for long page work (exports); it ends when the object is released.
    virtual std::unique_ptr<CW32Progress> MakeProgress() = 0;

    // The audit trail's entries of one record (its table and key as the trail names them).
    virtual void ShowHistory(const QString& table, const QString& recordKey) = 0;
    // The corrective actions of a Caution or Fail result and a form for a new one; true when one
    // was recorded.
    virtual bool EditCorrectiveAction(const QString& resultId, const QString& summary) = 0;
    // Whether a corrective action is recorded for the result (asked for each line drawn).
    virtual bool HasCorrectiveAction(const QString& resultId) = 0;
};

// Allows every action, confirms no dialog unless told to, and records what was asked
// ("page-action 4 110", "protected Change User Password", "restrictions 3", "go-to 21331 North",
// "history Sites 3", "corrective action 123-000001").
class PermissivePageHost : public PageHost {
public:
    bool CheckPageAction(int action, int pageIdentity) override;
    bool CheckProtectedAction(const QString& feature) override;
    bool EditPassword(const QString& userId, QString& stored) override;
    bool EditRestrictions(CQ47DatabaseTable& table, int record) override;
    bool EditProtocolBands(CQ47DatabaseTable& table, int record) override;
    bool EditAssay(CQ47DatabaseTable& table, int record) override;
    bool EditConnectivity(CQ47DatabaseTable& table, int record) override;
    void GoToDefinition(uint16_t referenceCode, const QString& text) override;
    CPageView* FindPage(const QString& caption) override;
    void FiltersChanged() override;
    std::unique_ptr<CW32Progress> MakeProgress() override;
    void ShowHistory(const QString& table, const QString& recordKey) override;
    bool EditCorrectiveAction(const QString& resultId, const QString& summary) override;
    bool HasCorrectiveAction(const QString& resultId) override;

    // A record dialog: given the dialog's name ("restrictions", "bands", "assay",
    // "connectivity"), the table and the record; returns whether it ended with OK.
    std::function<bool(const QString&, CQ47DatabaseTable&, int)> m_recordDialog;
    std::function<bool(const QString& userId, QString& stored)> m_passwordDialog;
    // Actions refused by number (PageEditAction bits) and features refused by name.
    int m_nRefusedActions = 0;
    QStringList m_refusedFeatures;
    // ResultIDs that have a corrective action.
    QStringList m_correctedResults;
    QList<CPageView*> m_pages;
    QStringList m_calls;
    // The progress reports made; a report that reports to nobody when unset.
    std::function<std::unique_ptr<CW32Progress>()> m_makeProgress;

private:
    bool RecordDialog(const QString& name, CQ47DatabaseTable& table, int record);
};
