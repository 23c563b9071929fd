#pragma once
// The login dialog, and in its new-password form the choice of a password. Only the password
// code leaves the dialog; the password itself stays in its field.
#include <QDialog>
#include <QValidator>

class QLabel;
class QLineEdit;

// Capital letters and digits only, at most `max` characters; lower case becomes capitals.
class CUpperAlnumValidator : public QValidator {
public:
    CUpperAlnumValidator(int max, QObject* parent) : QValidator(parent), m_nMax(max) {}
    State validate(QString& input, int& pos) const override;

private:
    int m_nMax;
};

class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    enum Form { LoginForm, NewPasswordForm };
    static constexpr int kMaxPassword = 20;

    // A preset user ID is shown read-only and the focus starts on the password.
    CPasswordDlg(Form form, const QString& presetId, QWidget* parent = nullptr);

    QString UserId() const;
    int Code() const { return m_nCode; }
    // The new password of a user who logs in to this application may not be empty.
    void RequirePassword(bool required) { m_bRequired = required; }

    void accept() override;

private:
    Form m_form;
    QLineEdit* m_id;
    QLineEdit* m_password;
    QLabel* m_confirmLabel;
    QLineEdit* m_confirm;
    int m_nCode = 0;
    bool m_bRequired = false;
};
