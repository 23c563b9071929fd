/*
 * Edits a Units record's connection type and its semicolon-joined Wi-Fi address fields. The
 * constructor splits the stored Address into five fields and fills the edits, replacing empty or
 * impossible addresses with proposed ones. EnableAddress enables the Wi-Fi fields only for the
 * second type. accept writes the type, then either clears Address for USB or checks the required
 * fields in order and stores all five fields joined again, with the password scrambled.
 */
#include "dialogs/ConnectivityDlg.h"

#include "db/W32DatabaseTable.h"
#include "platform/W32Prompt.h"
#include "unit/ops/UnitRecords.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

QValidator::State CIPv4Validator::validate(QString& input, int&) const {
    // An empty edit may still be completed, so typing can start from nothing.
    if (input.isEmpty()) return Intermediate;
    const QStringList parts = input.split(QLatin1Char('.'));
    if (parts.size() > 4) return Invalid;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{0,3}$"));
    for (const QString& part : parts) {
        if (!digits.match(part).hasMatch()) return Invalid;
        // Each part has at most three digits, so toInt cannot overflow; 256 is refused, 255
        // allowed.
        if (!part.isEmpty() && part.toInt() > 255) return Invalid;
        // A leading zero such as 01 cannot be typed, though a lone 0 can.
        if (part.size() > 1 && part.startsWith(QLatin1Char('0'))) return Invalid;
    }
    for (const QString& part : parts)
        if (part.isEmpty()) return Intermediate;
    return parts.size() == 4 ? Acceptable : Intermediate;
}

namespace {
QLineEdit* MakeEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLineEdit* MakeAddress(const char* name, const QString& value, const QString& proposed,
                       QWidget* parent) {
    QLineEdit* edit = MakeEdit(name, parent);
    edit->setValidator(new CIPv4Validator(edit));
    // 15 is the length of the longest dotted address, 255.255.255.255.
    edit->setMaxLength(15);
    QString text = value.isEmpty() ? proposed : value;
    int pos = 0;
    if (edit->validator()->validate(text, pos) == QValidator::Invalid) text = proposed;
    edit->setText(text);
    return edit;
}

bool IsComplete(const QLineEdit* edit) {
    QString text = edit->text();
    int pos = 0;
    return !text.isEmpty() &&
           (!edit->validator() || edit->validator()->validate(text, pos) == QValidator::Acceptable);
}
} // namespace

CConnectivityDlg::CConnectivityDlg(CW32DatabaseTable& units, int record, QWidget* parent)
    : QDialog(parent), m_units(units), m_nRecord(record) {
    setObjectName(QStringLiteral("connectivityDlg"));
    // The serial number is zero-padded to six digits, so 42 shows as Unit #000042.
    setWindowTitle(
        QString::asprintf("Unit #%06d: ", units.GetNumber(record, QStringLiteral("SerialNumber"))) +
        tr("Wireless Connectivity"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("connectionType"));
    m_type->addItems({tr("USB"), tr("Wi-Fi via Router")});
    // Any stored type outside 0 and 1 is clamped, so it shows as USB or Wi-Fi.
    m_type->setCurrentIndex(qBound(0, units.GetNumber(record, QStringLiteral("Connectivity")), 1));
    QStringList parts = units.GetValue(record, QStringLiteral("Address")).split(QLatin1Char(';'));
    // Padding to five fields lets an empty or short Address be indexed without going out of range.
    while (parts.size() < 5)
        parts << QString();
    m_ip = MakeAddress("unitIp", parts[0], QStringLiteral("192.168.0.1"), this);
    m_mask = MakeAddress("subnetMask", parts[1], QStringLiteral("255.255.255.0"), this);
    m_gateway = MakeAddress("defaultGateway", parts[2], QStringLiteral("192.168.1.1"), this);
    m_ssid = MakeEdit("routerSsid", this);
    m_ssid->setMaxLength(kMaxSsid);
    // ";" would split the stored address list.
    m_ssid->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x20-\\x3A\\x3C-\\x7E]*")), m_ssid));
    m_ssid->setText(parts[3]);
    m_password = MakeEdit("routerPassword", this);
    m_password->setMaxLength(kMaxPassword);
    m_password->setEchoMode(QLineEdit::Password);
    // The password allows printable ASCII only, so its Latin-1 round trip through the scrambling
    // keeps every character.
    m_password->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x20-\\x7E]*")), m_password));
    m_password->setText(QString::fromLatin1(Q47UnscramblePassword(parts[4], Q47PasswordKey())));

    auto* form = new QFormLayout;
    form->addRow(tr("Connection Type:"), m_type);
    form->addRow(tr("Unit IP Address:"), m_ip);
    form->addRow(tr("Subnet Mask:"), m_mask);
    form->addRow(tr("Default Gateway:"), m_gateway);
    form->addRow(tr("Router SSID:"), m_ssid);
    form->addRow(tr("Router Password:"), m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CConnectivityDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CConnectivityDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_ip->setMinimumWidth(160);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_type, &QComboBox::currentIndexChanged, this, &CConnectivityDlg::EnableAddress);
    // Sets the enabled state once for the stored type; after that it follows changes to the combo.
    EnableAddress();
}

void CConnectivityDlg::EnableAddress() {
    const bool wifi = m_type->currentIndex() == 1;
    for (QLineEdit* edit : {m_ip, m_mask, m_gateway, m_ssid, m_password})
        edit->setEnabled(wifi);
}

void CConnectivityDlg::accept() {
    const int type = m_type->currentIndex();
    m_units.SetValue(m_nRecord, QStringLiteral("Connectivity"), QString::number(type));
    // USB keeps no address, so Address is emptied.
    if (type == 0) {
        m_units.SetValue(m_nRecord, QStringLiteral("Address"), QString());
        QDialog::accept();
        return;
    }
    const struct {
        QLineEdit* edit;
        const char* message;
    } required[] = {{m_ip, "Unit IP Address required"},
                    {m_mask, "Subnet Mask required"},
                    {m_gateway, "Default Gateway required"},
                    {m_ssid, "Router SSID required"}};
    // The first incomplete field in this order gets the message and the focus, and the dialog
    // stays open; the password may be left empty.
    for (const auto& r : required) {
        if (IsComplete(r.edit)) continue;
        W32Message(QString::fromLatin1(r.message));
        r.edit->setFocus();
        return;
    }
    const QString scrambled = Q47ScramblePassword(m_password->text().toLatin1(), Q47PasswordKey());
    // The fields are stored in the same order the constructor reads them back: IP, mask, gateway,
    // SSID, password.
    m_units.SetValue(
        m_nRecord, QStringLiteral("Address"),
        QStringList({m_ip->text(), m_mask->text(), m_gateway->text(), m_ssid->text(), scrambled})
            .join(QLatin1Char(';')));
    QDialog::accept();
}
