#include "dialogs/AboutDlg.h"

#include "db/Q47Database.h"
#include "platform/AppValues.h"
#include "platform/W32Version.h"
#include "unit/ops/UnitComms.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The boot-loader level the carried firmware images were built for.
constexpr int kBootLoaderVersion = 70;

// Versions are kept as hundredths: 106 gives "FW1.06" and the boot-loader level 70 gives "BW0.70".
QString Level(const char* prefix, int version) {
    return QString::asprintf("%s%d.%02d", prefix, version / 100, version % 100);
}

QLabel* AddLine(QVBoxLayout* layout, QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return label;
}
} // namespace

QString CAboutDlg::ComponentsLine(const QString& appCode, const QString& productVersion,
                                  int dbVersion) {
    QString line;
    if (!appCode.isEmpty()) line += appCode + QStringLiteral(": ");
    // The AP part appears only when the product version has a space: from "V2.20 build" the first
    // word loses its leading and trailing V's to give "AP2.20, ".
    if (productVersion.contains(QLatin1Char(' '))) {
        QString first = productVersion.section(QLatin1Char(' '), 0, 0);
        while (!first.isEmpty() && (first.front() == 'V' || first.front() == ' '))
            first.remove(0, 1);
        while (!first.isEmpty() && (first.back() == 'V' || first.back() == ' '))
            first.chop(1);
        line += QStringLiteral("AP%1, ").arg(first);
    }
    if (dbVersion != 0) {
        // The database version packs major, minor and revision: 106001 gives 1 and 106 % 100 = 6,
        // so "DB1.06", and the remainder 1 adds "r1"; a remainder of 0 adds nothing.
        line += QString::asprintf("DB%d.%02d", dbVersion / 100000, (dbVersion / 1000) % 100);
        if (dbVersion % 1000) line += QString::asprintf("r%d", dbVersion % 1000);
        line += QStringLiteral(", ");
    }
    return line + Level("FW", CUnitComms::kCurrentFirmware) + QStringLiteral(", ") +
           Level("RM", CUnitComms::kCurrentReader) + QStringLiteral(", ") +
           Level("BW", kBootLoaderVersion);
}

CAboutDlg::CAboutDlg(bool acceptance, const CQ47Database* db, QWidget* parent) : QDialog(parent) {
    const QString appName = CAppValues::Get().m_strAppName;
    setObjectName(QStringLiteral("aboutDlg"));
    setWindowTitle(QStringLiteral("About ") + appName + QStringLiteral("..."));
    // The Window role is painted white only because autofill is on.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    QLabel* product = AddLine(layout, this, "productLine", appName);
    QFont bold = product->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    product->setFont(bold);
    AddLine(layout, this, "versionLine", W32ProductVersion());
    // The AppCode comes from the first Settings record, and is empty with no database or an empty
    // Settings table.
    const QString appCode = db && db->Table(TBL_SETTINGS).GetRecordCount() > 0
                                ? db->Table(TBL_SETTINGS).GetValue(0, QStringLiteral("AppCode"))
                                : QString();
    AddLine(layout, this, "componentsLine",
            ComponentsLine(appCode, W32ProductVersion(), db ? db->DatabaseVersion() : 0));
    AddLine(layout, this, "copyrightLine", W32LegalCopyright());

    auto* buttons = new QDialogButtonBox(this);
    buttons->setCenterButtons(true);
    QPushButton* ok =
        buttons->addButton(acceptance ? tr("Accept") : tr("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    if (acceptance) {
        QPushButton* decline = buttons->addButton(tr("Decline"), QDialogButtonBox::RejectRole);
        decline->setObjectName(QStringLiteral("cancelButton"));
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAboutDlg::reject);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}
