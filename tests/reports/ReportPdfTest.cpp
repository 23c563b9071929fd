// The report pages printed in the program (as the view prints them) over the hand-made results
// in a real SQLite file: the same pages on a device of any resolution, and a refusal that says
// why when the results cannot be read.
#include "reports/pdf/ReportPdf.h"
#include "app/ReportFixture.h"
#include "common/Poppler.h"
#include "db/W32Database.h"
#include "reports/pdf/ReportDocument.h"

#include <QPdfWriter>
#include <QRegularExpression>

namespace {
// Page count and extracted text of one printed PDF, as pdfinfo and pdftotext report them.
struct Printed {
    int pages = 0;
    QString text;
};

// Prints one report kind into file at the given resolution and reads it back with the Poppler
// tools; pages is 0 when pdfinfo's output has no "Pages: N" line, so a failed print shows up as a
// count mismatch.
Printed Print(CW32Database& db, ReportKind kind, int dpi, const QString& file) {
    {
        // The writer lives in its own block so its destructor finishes the file before pdfinfo and
        // pdftotext open it.
        QPdfWriter pdf(file);
        pdf.setResolution(dpi);
        QString error;
        EXPECT_TRUE(PrintReport(pdf, db, kind, ReportOptions(), &error)) << qPrintable(error);
    }
    const QRegularExpressionMatch m =
        QRegularExpression("Pages:\\s+(\\d+)").match(Poppler("pdfinfo", {file}));
    // With "-" as the output file, pdftotext writes the text to standard output, which Poppler
    // returns.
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
        // The 96 dpi print is the reference that each higher resolution must match in page count
        // and word sequence.
        const Printed screen = Print(db, kind, 96, dir.Path("96.pdf"));
        EXPECT_GE(screen.pages, 1);
        for (int dpi : {300, 1200}) {
            // Both higher resolutions reuse one file name, so each pass overwrites the last.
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

// A table of a few hundred rows, some long enough to wrap, between a heading and a paragraph.
ReportTable LongTable(QList<int>& open) {
    // open receives the indices of the rows left open, which the caller hands to AddTable along
    // with the table.
    ReportTable table;
    table.m_columns = {"Sample", "Location", "Result", "Closed"};
    // Rows with r % 5 == 0 (60 of them) go into open and read "no (open)"; rows with r % 7 == 0
    // (0, 7, ... 294, so 300 / 7 + 1 = 43) get the wrapping location. Samples are zero-padded to
    // six digits, e.g. r = 42 gives "11-000042", so all are the same length and none is a
    // substring of another.
    for (int r = 0; r < 300; ++r) {
        if (r % 5 == 0) open << r;
        table.m_rows << QStringList{QStringLiteral("11-%1").arg(r, 6, 10, QChar('0')),
                                    r % 7 == 0 ? "a location whose name is long enough to wrap "
                                                 "over two or more lines of its column"
                                               : "Sink",
                                    QString::number(r * 1.5), r % 5 == 0 ? "no (open)" : "yes"};
    }
    return table;
}

TEST(ReportPdfTest, ALongTableRunsOverPagesWithItsHeadsAndEveryRowAsText) {
    CTestDir dir;
    QList<int> open;
    const ReportTable table = LongTable(open);
    const QString range = QStringLiteral("2026-01-01 to 2026-12-31");
    QList<int> pagesAt;
    // The same document is printed at 96 and 1200 dpi; each page count goes into pagesAt, and the
    // two must match at the end.
    for (int dpi : {96, 1200}) {
        SCOPED_TRACE(dpi);
        const QString file = dir.Path(QStringLiteral("long%1.pdf").arg(dpi));
        {
            QPdfWriter pdf(file);
            pdf.setResolution(dpi);
            ReportDocument doc(QStringLiteral("Long table"), range);
            doc.AddHeading(QStringLiteral("Before the table"));
            doc.AddTable(table, open);
            doc.AddParagraph(QStringLiteral("After the table"));
            QString error;
            ASSERT_TRUE(doc.Print(pdf, &error)) << qPrintable(error);
        }
        const QRegularExpressionMatch m =
            QRegularExpression("Pages:\\s+(\\d+)").match(Poppler("pdfinfo", {file}));
        const int pages = m.hasMatch() ? m.captured(1).toInt() : 0;
        // At least four pages are required, so the table must run over several page breaks.
        EXPECT_GE(pages, 4);
        pagesAt << pages;
        const QString text = Poppler("pdftotext", {file, "-"});
        qsizetype at = text.indexOf("Before the table");
        EXPECT_GE(at, 0);
        // Each sample must appear strictly after the previous one, starting after the heading; at
        // only moves forward, so a missing row (found == -1) fails without resetting the search.
        for (const QStringList& row : table.m_rows) {
            const qsizetype found = text.indexOf(row[0], at);
            EXPECT_GT(found, at) << qPrintable(row[0]) << " (in order)";
            at = qMax(at, found);
        }
        EXPECT_GT(text.indexOf("After the table"), at);
        // Each open row's marker and each long location's word "wrap" must appear exactly once, so
        // no row is dropped or repeated at a page break.
        EXPECT_EQ(text.count("no (open)"), open.size());
        EXPECT_EQ(text.count("wrap"), 300 / 7 + 1);
        // Each page is extracted on its own with -f and -l; the last page is left out of the
        // column-head check, so it may hold only what follows the table.
        for (int page = 1; page <= pages; ++page) {
            const QString one = Poppler(
                "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
            EXPECT_TRUE(one.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
            EXPECT_GE(one.count(range), 2) << "page " << page; // head and foot
            if (page < pages) { // the column heads open every page of the table
                EXPECT_TRUE(one.contains("Sample") && one.contains("Closed")) << "page " << page;
            }
        }
        // The table starts below its heading, not on a page of its own.
        EXPECT_TRUE(Poppler("pdftotext", {"-l", "1", file, "-"}).contains("11-000000"));
    }
    // value() yields 0 for a missing entry instead of indexing past the list.
    EXPECT_EQ(pagesAt.value(0), pagesAt.value(1));
}

TEST(ReportPdfTest, AnUnreadableResultsTableIsRefusedWithItsReason) {
    CTestDir dir;
    const QString path = dir.Copy(CTestDir::TemplatePath(), "Database.mdb");
    {
        // A separately named raw SQLite connection drops the table before the database is opened;
        // it goes out of scope before removeDatabase so Qt can release it.
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "drop-results");
        raw.setDatabaseName(path);
        ASSERT_TRUE(raw.open());
        ASSERT_TRUE(QSqlQuery(raw).exec("DROP TABLE Results"));
    }
    QSqlDatabase::removeDatabase("drop-results");
    CW32Database db;
    // Opening still succeeds with the table gone; the refusal must come from printing.
    ASSERT_TRUE(db.ConnectFile(false, path));
    QPdfWriter pdf(dir.Path("none.pdf"));
    // One writer serves both kinds, since neither is expected to print a page.
    for (ReportKind kind : {ReportKind::Summary, ReportKind::Trend}) {
        QString error;
        EXPECT_FALSE(PrintReport(pdf, db, kind, ReportOptions(), &error));
        EXPECT_TRUE(error.contains("Results")) << qPrintable(error);
    }
    QString error;
    // The pack must fail for the same reason and leave no file at its path.
    EXPECT_FALSE(WritePackPdf(dir.Path("pack.pdf"), db, ReportOptions(), &error));
    EXPECT_TRUE(error.contains("Results")) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(dir.Path("pack.pdf")));
}
} // namespace
