#pragma once
// What a poppler tool (pdftotext, pdfinfo, pdfimages, pdftoppm) prints for a file, read back by
// the tests of the PDFs the program writes.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

inline QString Poppler(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << qPrintable(tool) << " did not finish";
    }
    EXPECT_EQ(p.exitCode(), 0) << qPrintable(tool + ' ' + args.join(' '));
    return QString::fromUtf8(p.readAllStandardOutput());
}
