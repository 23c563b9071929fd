// The report pages printed in the program (as the view prints them) over the hand-made results
// in a real SQLite file: the same pages on a device of any resolution, and a refusal that says
// why when the results cannot be read.
#include "reports/pdf/ReportPdf.h"
#include "app/ReportFixture.h"
#include "db/W32Database.h"

#include <QPdfWriter>
#include <QRegularExpression>

namespace {
QString Poppler(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << qPrintable(tool);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Printed {
    int pages = 0;
    QString text;
};

Printed Print(CW32Database& db, ReportKind kind, int dpi, const QString& file) {
    {
        QPdfWriter pdf(file);
        pdf.setResolution(dpi);
        QString error;
        EXPECT_TRUE(PrintReport(pdf, db, kind, ReportOptions(), &error)) << qPrintable(error);
    }
    const QRegularExpressionMatch m =
        QRegularExpression("Pages:\\s+(\\d+)").match(Poppler("pdfinfo", {file}));
    return {m.hasMatch() ? m.captured(1).toInt() : 0, Poppler("pdftotext", {file, "-"})};
}

TEST(ReportPdfTest, TheSamePagesOnADeviceOfAnyResolution) {
    CTestDir dir;
    const QString path = dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
    AddFixture(path);
    CW32Database db;
    ASSERT_TRUE(db.ConnectFile(false, path));
    for (ReportKind kind : {ReportKind::Summary, ReportKind::Failures, ReportKind::Worst}) {
        SCOPED_TRACE(int(kind));
        const Printed screen = Print(db, kind, 96, dir.Path("96.pdf"));
        EXPECT_GE(screen.pages, 1);
        for (int dpi : {300, 1200}) {
            const Printed printed = Print(db, kind, dpi, dir.Path("dpi.pdf"));
            EXPECT_EQ(printed.pages, screen.pages) << dpi;
            // The words are the same and in the same order (the minute made may differ).
            QStringList a = printed.text.split(QRegularExpression("\\s+"));
            QStringList b = screen.text.split(QRegularExpression("\\s+"));
            a.removeIf([](const QString& w) { return w.contains(':'); });
            b.removeIf([](const QString& w) { return w.contains(':'); });
            EXPECT_EQ(a, b) << dpi;
        }
    }
}

TEST(ReportPdfTest, AnUnreadableResultsTableIsRefusedWithItsReason) {
    CTestDir dir;
    const QString path = dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "drop-results");
        raw.setDatabaseName(path);
        ASSERT_TRUE(raw.open());
        ASSERT_TRUE(QSqlQuery(raw).exec("DROP TABLE Results"));
    }
    QSqlDatabase::removeDatabase("drop-results");
    CW32Database db;
    ASSERT_TRUE(db.ConnectFile(false, path));
    QPdfWriter pdf(dir.Path("none.pdf"));
    for (ReportKind kind : {ReportKind::Summary, ReportKind::Trend}) {
        QString error;
        EXPECT_FALSE(PrintReport(pdf, db, kind, ReportOptions(), &error));
        EXPECT_TRUE(error.contains("Results")) << qPrintable(error);
    }
    QString error;
    EXPECT_FALSE(WritePackPdf(dir.Path("pack.pdf"), db, ReportOptions(), &error));
    EXPECT_TRUE(error.contains("Results")) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(dir.Path("pack.pdf")));
}
} // namespace
