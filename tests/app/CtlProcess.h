#pragma once
// pq47ctl as the tests run it: the program built with them, and the end of one run.
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

inline QString CtlProgram() {
    return qEnvironmentVariable("PQ47_TEST_BIN") + "/src/app/pq47ctl";
}

// Waits for a started run and takes what it wrote. A run still going after nWaitMs is killed and
// fails the test. Returns the exit status, -1 when the run crashed or was killed.
inline int FinishCtl(QProcess& p, QString* pstrOut, QString* pstrErr, int nWaitMs = 60000) {
    if (!p.waitForFinished(nWaitMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "pq47ctl did not finish: " << qPrintable(p.arguments().join(' '));
    }
    *pstrOut = QString::fromUtf8(p.readAllStandardOutput());
    *pstrErr = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
