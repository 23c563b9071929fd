// pq47ctl report writing PDFs over the hand-made results: the figures come back out as text,
// the charts are vectors (no picture in the file), and the pack has its sections with the range
// and the page number on every page.
#include "app/ReportFixture.h"
#include "common/Poppler.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Runs pdftotext in -layout mode and writes the text to standard output ("-"). A page above 0
// limits the output to that page with -f and -l; 0 means the whole document.
QString Text(const QString& pdf, int page = 0) {
    QStringList args;
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return Poppler("pdftotext", args << "-layout" << pdf << "-");
}

// Reads the count from pdfinfo's "Pages:" line. When there is no such line, for example for a
// missing file, the result is 0.
int Pages(const QString& pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression("Pages:\\s+(\\d+)").match(Poppler("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// pdfimages lists a two-line heading, then one line per picture in the file.
int Pictures(const QString& pdf) {
    // Counts the non-empty lines and removes the two heading lines. A PDF with no pictures gives 2
    // - 2 = 0; if pdfimages prints nothing at all, the result is -1.
    return int(Poppler("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).size()) - 2;
}

// One report run: its arguments without "report" and without the output file, plus the texts its
// PDF must and must not contain.
struct PdfCase {
    QStringList args;
    QStringList figures; // texts the pages must hold, worked out by hand from the fixture
    QStringList absent;  // and texts they must not
};

// Built once on first use and shared by both tests that call CheckKinds().
const std::vector<PdfCase>& PdfCases() {
    static const std::vector<PdfCase> cases = {
        {{"summary", "--by", "site", "--period", "year"},
         {"Summary of results", "Results per period", "Plant Nord, Hall 1", "Usine Süd", "50.0",
          "25.0", "33.3", "2 results without a valid date left out"},
         {}},
        {{"trend", "--location", "sink", "--site", "usine SÜD", "--protocol", "atp"},
         {"Trend of sink", "Results over time", "Lower limit", "Upper limit", "11-000008",
          "11-000000", "11-000009", "11-000011", "Uncertain", "Green", "Amber"},
         {"11-000001"}},
        {{"failures", "--from", "2026-12-01", "--to", "2026-12-28"},
         {"Failures and their follow-up", "2026-12-01 to 2026-12-28", "11-000000", "11-000009",
          "11-000001", "11-000002", "Uncertain"},
         {"11-000016", "11-000004"}},
        {{"worst", "--top", "2"},
         {"Worst locations", "étage 2", "100.0", "57.1", "2027-01-04 12:00"},
         {"40.0"}},
    };
    return cases;
}

class CtlReportPdfTest : public ReportCtlTest {
protected:
    // Every kind to a PDF: its figures as text, and no picture in it.
    void CheckKinds() {
        for (const PdfCase& c : PdfCases()) {
            SCOPED_TRACE(qPrintable(c.args.join(' ')));
            // Each kind writes to its own file named after its first argument, for example
            // summary.pdf, in the test folder.
            const QString pdf = m_dir.Path(c.args.front() + ".pdf");
            // The output file always comes last on the command line, after the kind's options.
            ASSERT_EQ(Run(QStringList{"report"} + c.args + QStringList{pdf}), 0)
                << qPrintable(m_strErr);
            // A successful run names the file it wrote on standard output.
            EXPECT_TRUE(m_strOut.contains(pdf)) << qPrintable(m_strOut);
            const QString text = Text(pdf);
            for (const QString& figure : c.figures)
                EXPECT_TRUE(text.contains(figure)) << qPrintable(figure) << "\n"
                                                   << qPrintable(text);
            for (const QString& figure : c.absent)
                EXPECT_FALSE(text.contains(figure)) << qPrintable(figure);
            // Zero pictures shows that the charts these reports draw are vector graphics and not
            // embedded images.
            EXPECT_EQ(Pictures(pdf), 0);
            // Page 1's footer must carry the total that pdfinfo reports, so a footer with the
            // wrong total fails here.
            EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of %1").arg(Pages(pdf))));
        }
    }

    // The pack's sections in order, and on every page its number and the range.
    void CheckPack(const QString& pdf, const QString& range) {
        const QString text = Text(pdf);
        // Each search starts where the previous section was found, which enforces the order. A
        // missing section leaves at unchanged, so the sections after it are still checked.
        qsizetype at = 0;
        for (const QString& section :
             QStringList{"Hygiene audit pack", "Sites: Plant Nord, Hall 1, Usine Süd", range,
                         "18 tests: 5 pass, 2 caution, 7 fail, 4 other; pass rate 35.7 %",
                         "Pass, caution and fail per site", "Pass, caution and fail per location",
                         "Pass rate per month", "Trends of the locations with a Fail or Caution",
                         "Failures and their follow-up", "Result bands of the protocols used"}) {
            const qsizetype found = text.indexOf(section, at);
            EXPECT_GE(found, 0) << qPrintable(section) << " (in order)";
            if (found >= 0) at = found;
        }
        // The trend of each location with a Fail or Caution, and none of the one without.
        for (const char* trend :
             {"Plant Nord, Hall 1 — Sink", "Plant Nord, Hall 1 — étage 2", "Usine Süd — Sink"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(trend))) << trend;
        // "ÉTAGE 2" has no Fail or Caution in the fixture (its summary rows show 0 and 0), so it
        // must have no trend. The leading dash keeps "Hall 1 — étage 2" from matching, because the
        // search is case-sensitive.
        EXPECT_FALSE(text.contains(QString::fromUtf8("— ÉTAGE 2")));
        // There are four open failures in the fixture: 11-000016, 11-000004, 11-000005 and
        // 11-000006, each with Closed "no" in the CSV. Each must be shown once.
        EXPECT_EQ(text.count(QStringLiteral("no (open)")), 4);
        // Both spellings of each band name must appear, along with the text for a protocol that
        // has no bands.
        for (const char* band :
             {"Green", "GREEN", "Amber", "YELLOW", "Uncertain", "No result bands"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(band))) << band;
        const int pages = Pages(pdf);
        // With this fixture, the pack's sections fill at least four pages.
        EXPECT_GE(pages, 4);
        for (int page = 1; page <= pages; ++page) {
            const QString one = Text(pdf, page);
            EXPECT_TRUE(one.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
            EXPECT_GE(one.count(range), 2) << "page " << page; // head and foot
        }
        EXPECT_EQ(Pictures(pdf), 0);
        // pdfinfo -meta prints the XMP metadata. The pdfaid:part property is the PDF/A
        // identification.
        EXPECT_TRUE(Poppler("pdfinfo", {"-meta", pdf}).contains("pdfaid:part"));
    }
};

// The same checks on an SQLite file, with an explicit range that covers every dated result.
TEST_F(CtlReportPdfTest, EveryKindAndThePackOnAnSqliteFile) {
    MakeFileDatabase();
    CheckKinds();
    const QString pack = m_dir.Path("pack.pdf");
    ASSERT_EQ(Run({"report", "pack", "--from", "2026-01-01", "--to", "2027-12-31", pack}), 0)
        << qPrintable(m_strErr);
    CheckPack(pack, QStringLiteral("2026-01-01 to 2027-12-31"));
}

// The same checks on a PostgreSQL database. Without --from and --to, the pack's range reads "all
// dates".
TEST_F(CtlReportPdfTest, EveryKindAndThePackOnTheServer) {
    MakeServerDatabase(QStringLiteral("reportpdf"));
    CheckKinds();
    const QString pack = m_dir.Path("pack.pdf");
    ASSERT_EQ(Run({"report", "pack", pack}), 0) << qPrintable(m_strErr);
    CheckPack(pack, QStringLiteral("all dates"));
}

TEST_F(CtlReportPdfTest, FailuresAreFollowedByTheirCorrectiveActionsInPdfsButNotInTheCsv) {
    MakeFileDatabase();
    // "-" sends the CSV to standard output. That output is kept to compare after the actions are
    // added.
    ASSERT_EQ(Run({"report", "failures", "-"}), 0) << qPrintable(m_strErr);
    const QString csvBefore = m_strOut;
    const struct {
        QStringList args;
    } actions[] = {
        {{"11-000004", "--action", "Wiped", "--category", "re-cleaned"}},
        {{"11-000004", "--action", "Brush swapped", "--category", "equipment repaired"}},
        {{"11-000001", "--action", "Shown again", "--category", "re-trained", "--retest",
          "11-000003"}},
    };
    // Each action names a failed result, what was done and its category. The third also names the
    // retest result.
    for (const auto& a : actions)
        ASSERT_EQ(Run(QStringList{"action", "add"} + a.args), 0) << qPrintable(m_strErr);
    // The file for scripts keeps its columns and rows.
    ASSERT_EQ(Run({"report", "failures", "-"}), 0) << qPrintable(m_strErr);
    // Adding actions must leave the failures CSV byte for byte as it was.
    EXPECT_EQ(m_strOut, csvBefore);

    for (const char* kind : {"failures", "pack"}) {
        SCOPED_TRACE(kind);
        const QString pdf = m_dir.Path(QStringLiteral("%1.pdf").arg(kind));
        ASSERT_EQ(Run({"report", kind, pdf}), 0) << qPrintable(m_strErr);
        const QString text = Text(pdf);
        // Only the text from the actions heading on is searched, so result IDs in the failure
        // table above it do not count.
        const qsizetype list = text.indexOf("Corrective actions recorded for these failures");
        ASSERT_GE(list, 0) << qPrintable(text);
        const QString recorded = text.mid(list);
        // Then the actions, oldest first, each with its result.
        QStringList listed;
        for (const QString& line : recorded.split('\n'))
            if (line.contains("11-0000")) listed << line.simplified();
        ASSERT_EQ(listed.size(), 3) << qPrintable(recorded);
        // Oldest first: the two actions on 11-000004 were added first, so they lead, in the order
        // they were added.
        EXPECT_TRUE(listed[0].startsWith("11-000004")) << qPrintable(listed[0]);
        EXPECT_TRUE(listed[0].contains("re-cleaned Wiped")) << qPrintable(listed[0]);
        EXPECT_TRUE(listed[1].contains("Brush swapped")) << qPrintable(listed[1]);
        EXPECT_TRUE(listed[2].contains("re-trained Shown again 11-000003"))
            << qPrintable(listed[2]);
        // The list shows when each action was recorded, and the time is in UTC.
        EXPECT_TRUE(listed[2].contains(" UTC")) << qPrintable(listed[2]);
        // 7 failures, 4 of them open; 11-000001 and the open 11-000004 have actions.
        EXPECT_TRUE(recorded.contains("Failures without a corrective action: 5 (3 of them open)."))
            << qPrintable(recorded);
    }
}

// db.pdf is a symbolic link to the database, so writing the report through that name would
// overwrite it.
TEST_F(CtlReportPdfTest, APdfIsWrittenWholeAndNeverOverTheDatabase) {
    MakeFileDatabase();
    const QString db = m_dir.Path("data/Database.mdb");
    QFile::link(db, m_dir.Path("db.pdf"));
    QFile before(db);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray held = before.readAll();
    for (const char* kind : {"summary", "pack"}) {
        SCOPED_TRACE(kind);
        // Both a single report and the pack must refuse with status 1, and the message must
        // mention the database.
        EXPECT_EQ(Run({"report", kind, "db.pdf"}), 1);
        EXPECT_TRUE(m_strErr.contains("the database")) << qPrintable(m_strErr);
    }
    QFile after(db);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The database's bytes must be unchanged after both refusals.
    EXPECT_EQ(after.readAll(), held);
    ASSERT_EQ(Run({"report", "worst", "worst.pdf"}), 0) << qPrintable(m_strErr);
    // The glob would also catch any side file that starts with the report's name. After a
    // successful write, only the finished PDF may be left.
    EXPECT_EQ(QDir(m_dir.Path()).entryList({"worst.pdf*"}, QDir::Files),
              QStringList{"worst.pdf"}); // nothing left beside
}
} // namespace
