#pragma once
// pq47ctl run as processes against a database of the test program's private PostgreSQL cluster,
// each test with a database of its own.
#include "app/CtlProcess.h"
#include "common/SharedPgServer.h"
#include "common/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// Polls until the condition holds or the time is up.
inline bool Eventually(const std::function<bool()>& condition, int ms) {
    for (const QDeadlineTimer until(ms); !until.hasExpired(); QThread::msleep(50))
        if (condition()) return true;
    return condition();
}

class CtlServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static int next = 0;
        m_strName = QStringLiteral("ctl%1").arg(++next);
        m_strTarget = SharedPgServer().CreateDatabase(m_strName);
        ASSERT_FALSE(m_strTarget.isEmpty());
        QDir().mkpath(m_dir.Path("nousb"));
        m_strUsbDir = m_dir.Path("nousb");
    }

    // Starts pq47ctl on `target`, the test's database when empty.
    QProcess* Start(const QStringList& args, QProcess& p, const QString& target = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PQ47_VIRTUAL_USB_DIR", m_strUsbDir);
        env.insert("XDG_RUNTIME_DIR", m_dir.Path());
        env.insert("XDG_CONFIG_HOME", m_dir.Path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.Path());
        p.start(CtlProgram(), QStringList{"--data-dir", m_dir.Path("data"), "--database",
                                          target.isEmpty() ? m_strTarget : target} +
                                  args);
        return &p;
    }
    int Finish(QProcess& p) { return FinishCtl(p, &m_strOut, &m_strErr, 120000); }
    int Run(const QStringList& args, const QString& target = {}) {
        QProcess p;
        Start(args, p, target);
        return Finish(p);
    }
    QString Sql(const QString& sql) { return SharedPgServer().Psql(m_strName, sql); }

    CTestDir m_dir;
    QString m_strName, m_strTarget, m_strUsbDir, m_strOut, m_strErr;
};
