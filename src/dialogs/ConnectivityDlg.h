#pragma once
// Wireless Connectivity of one Units record: USB, or Wi-Fi through a router with the Unit's
// IPv4 address, mask, gateway, the router's SSID and its password (stored scrambled).
#include <QDialog>
#include <QValidator>

class CW32DatabaseTable;
class QComboBox;
class QLineEdit;

// Dotted IPv4 addresses only: anything else cannot be typed; acceptable when complete.
class CIPv4Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class CConnectivityDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxSsid = 32;
    static constexpr int kMaxPassword = 32;
    CConnectivityDlg(CW32DatabaseTable& units, int record, QWidget* parent = nullptr);
    void accept() override;

private:
    void EnableAddress();

    CW32DatabaseTable& m_units;
    int m_nRecord;
    QComboBox* m_type;
    QLineEdit* m_ip;
    QLineEdit* m_mask;
    QLineEdit* m_gateway;
    QLineEdit* m_ssid;
    QLineEdit* m_password;
};
