#pragma once
// pq47ctl run as a process against the simulator, each run with its own data folder,
// virtual-bridge folder and runtime folder.
#include "app/CtlProcess.h"
#include "common/TempDir.h"
#include "common/UnitSim.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

constexpr int kUsbSerial = 11;
constexpr int kWifiSerial = 12;

class CtlUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(m_dir.Path("nousb"));
        QDir().mkpath(m_dir.Path("config"));
        m_strUsbDir = m_dir.Path("nousb");
        ASSERT_EQ(Run({"info"}), 0) << qPrintable(m_strErr); // creates Database.mdb
    }

    // Starts pq47ctl on the test's data folder.
    void Launch(QProcess& p, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PQ47_VIRTUAL_USB_DIR", m_strUsbDir);
        env.insert("XDG_CONFIG_HOME", m_dir.Path("config"));
        env.remove("DBUS_SESSION_BUS_ADDRESS"); // systemctl --user reaches no real session
        if (m_bRuntimeDir)
            env.insert("XDG_RUNTIME_DIR", m_dir.Path()); // the run lock
        else
            env.remove("XDG_RUNTIME_DIR");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        p.start(CtlProgram(), QStringList{"--data-dir", m_dir.Path("data")} + args);
    }
    // Runs pq47ctl; stdout and stderr land in m_strOut, m_strErr.
    int Run(const QStringList& args) {
        QProcess p;
        Launch(p, args);
        return FinishCtl(p, &m_strOut, &m_strErr);
    }
    // Message texts name the Unit by the shipped string table's unit name.
    static QString Named(const char* text) {
        static const QString unit = [] {
            QFile file(CTestDir::SourcePath("resources/strings/strings.txt"));
            file.open(QIODevice::ReadOnly | QIODevice::Text);
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
                if (line.startsWith("4097=")) return line.mid(5).trimmed();
            return QString();
        }();
        return QString::fromUtf8(text).replace("{unit}", unit);
    }
    QStringList OutLines() const { return m_strOut.split('\n', Qt::SkipEmptyParts); }

    bool StartSim(const QJsonArray& units) {
        const bool ok = m_sim.StartScenario({{"units", units}});
        m_strUsbDir = m_sim.UsbDir();
        return ok;
    }
    // A USB Unit holding three results and a Wi-Fi Unit holding two, both with the keys of
    // `common`; the Wi-Fi one is known from its row in Units, as a Wi-Fi Unit always is.
    bool StartUsbAndWifi(const QJsonObject& common = {}, const QStringList& usbFaults = {}) {
        m_strAddress = QString("127.0.0.1:%1").arg(PickFreeTcpPort());
        QJsonObject usb = common, wifi = common;
        usb.insert("serial", kUsbSerial);
        usb.insert("results", 3);
        usb.insert("faults", QJsonArray::fromStringList(usbFaults));
        wifi.insert("serial", kWifiSerial);
        wifi.insert("results", 2);
        wifi.insert("usb", false);
        wifi.insert("http", m_strAddress);
        return StartSim({usb, wifi}) &&
               Exec("INSERT INTO Units (UID, Name, SerialNumber, Site, Connectivity, Address) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {kWifiSerial, "Wi-Fi unit", "000012", "1", "1", m_strAddress});
    }

    // One statement on the data folder's database, values bound.
    bool Exec(const QString& sql, const QVariantList& values, QVariantList* row = nullptr) {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ctl-test");
            db.setDatabaseName(m_dir.Path("data/Database.mdb"));
            QSqlQuery q(db);
            ok = db.open() && q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            ok = ok && q.exec();
            if (ok && row && q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    row->append(q.value(i));
        }
        QSqlDatabase::removeDatabase("ctl-test");
        return ok;
    }
    QJsonObject UnitState(int serial) {
        for (const QJsonValue& u : m_sim.State()["units"].toArray())
            if (u.toObject()["serial"].toInt() == serial) return u.toObject();
        return {};
    }

    int StoredResults() {
        QVariantList count;
        return Exec("SELECT count(*) FROM Results WHERE UID <> 0", {}, &count) ? count[0].toInt()
                                                                               : -1;
    }

    CTestDir m_dir;
    CUnitSim m_sim;
    bool m_bRuntimeDir = true;
    QString m_strUsbDir;
    QString m_strAddress;
    QString m_strOut, m_strErr;
};
