#pragma once
// A small modal editor laid over one cell of a list. It runs its own event loop until Enter,
// Tab, Escape or a click elsewhere ends it; meanwhile the rest of the application takes no
// input. Bad numbers give the range message and open the editor again with the text typed; a
// comma typed into a real number is its decimal point.
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QEventLoop;

enum W32Ending { END_OPEN = -1, END_ENTER = 1, END_ESCAPE = 2, END_CLICK = 3, END_TAB = 4 };

class CW32InplaceEdit : public QFrame {
    Q_OBJECT
public:
    // `cell` is in the coordinates of the list's viewport.
    CW32InplaceEdit(QAbstractItemView* list, const QRect& cell, const QString& refused = {});
    ~CW32InplaceEdit() override;

    bool EditText(QString& text, const QString& permitted, int least, int greatest, bool trim);
    bool EditInteger(int& value, int smallest, int largest);
    bool EditReal(double& value, int decimals, double smallest, double largest);
    bool EditRealText(QString& text, int decimals, double smallest, double largest);
    bool EditChoice(int& index, const QStringList& texts, bool closeOnSelection);
    bool EditChoiceFromTable(int& index, const QStringList& table, int count,
                             bool closeOnSelection);
    bool EditChoiceText(QString& text, const QStringList& table, int count, bool closeOnSelection);
    bool EditCombo(QString& text, const QStringList& suggestions, int greatest, bool trim);

    int Ending() const { return m_nEnding; }
    // Whether the editor waits for input now, and how often it has been opened.
    bool IsRunning() const { return m_pLoop != nullptr; }
    int Runs() const { return m_nRuns; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Check { Good, Reopen, RangeMessage };
    void Place(const QRect& cell);
    void Mount(QWidget* control);
    bool Run(QWidget* control, bool closeOnSelection);
    void End(int ending);
    bool IsOurs(const QObject* object) const;
    bool Refuses(const QString& typed) const;
    // A comma typed into a real number; true (the key is handled).
    bool TypeDecimalPoint();
    // Runs the control until the typed text passes `check` or the edit is given up.
    bool RunChecked(QWidget* control, const std::function<Check()>& check,
                    const QString& rangeMessage);

    QAbstractItemView* m_pList;
    QString m_strRefused;
    QString m_strPermitted;
    QPointer<QWidget> m_pControl;
    QEventLoop* m_pLoop = nullptr;
    int m_nEnding = END_OPEN;
    int m_nRuns = 0;
    bool m_bReal = false; // a real-number editor is open
};
