// The CSV writer and the two export layouts, byte for byte.
#include "pages/PageFixture.h"

#include "common/RecordingProgress.h"
#include "pages/core/PageExport.h"
#include "pages/core/W32Excel.h"
#include "platform/W32Wait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Writes into an in-memory buffer through the device overload of Open and returns the bytes, so a
// test can compare output byte for byte without a file.
QByteArray Write(const std::function<void(CW32Excel&)>& cells) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CW32Excel out;
    EXPECT_TRUE(out.Open(&buffer));
    cells(out);
    EXPECT_TRUE(out.Close());
    return buffer.data();
}

// Texts are always quoted, with inner quotes doubled, while integers and reals are not. SkipCells
// leaves an empty cell between separators, a row ends with CR LF only at EndRow, and SetSeparator
// with true writes a sep= line first.
TEST(W32Excel, WritesCellsAsTheFormatSays) {
    struct Case {
        const char* name;
        std::function<void(CW32Excel&)> cells;
        QByteArray bytes;
    } cases[] = {
        {"quotes doubled", [](CW32Excel& x) { x.WriteText("\"hi\""); }, "\"\"\"hi\"\"\""},
        {"empty text", [](CW32Excel& x) { x.WriteText(""); }, "\"\""},
        {"text, empty, integer",
         [](CW32Excel& x) {
             x.WriteText("a");
             x.SkipCells(1);
             x.WriteInteger(7);
             x.EndRow();
         },
         "\"a\",,7\r\n"},
        {"separator line and header",
         [](CW32Excel& x) {
             x.SetSeparator(',', true);
             x.WriteText("H");
             x.EndRow();
         },
         "sep=,\r\n\"H\"\r\n"},
        {"other separator",
         [](CW32Excel& x) {
             x.SetSeparator(';', false);
             x.WriteInteger(-3);
             x.WriteText("b");
         },
         "-3;\"b\""},
        {"reals as %G",
         [](CW32Excel& x) {
             // Reals use %G, six significant digits: the float 0.1 widened to double still prints
             // 0.1, and 12345678 becomes 1.23457E+07.
             x.WriteReal(double(0.1f));
             x.WriteReal(12345678);
             x.WriteReal(120);
             x.WriteReal(-0.000012345);
         },
         "0.1,1.23457E+07,120,-1.2345E-05"},
        {"UTF-8 without a byte-order mark, line breaks kept",
         [](CW32Excel& x) { x.WriteText(QString::fromUtf8("\u00C4l\nm")); }, "\"\xC3\x84l\nm\""},
        {"formulas defused, numbers kept",
         [](CW32Excel& x) {
             // A text starting with =, +, @, a tab, a CR or a lone minus gets a leading
             // apostrophe; -5 and -2.5e3 stay as they are because they read as numbers, and an =
             // later in the text is left alone.
             for (const char* t :
                  {"=SUM(A1)", "+1+2", "-5", "-2.5e3", "@cmd", "\tx", "\rx", "-", "a=b"})
                 x.WriteText(t);
         },
         "\"'=SUM(A1)\",\"'+1+2\",\"-5\",\"-2.5e3\",\"'@cmd\",\"'\tx\",\"'\rx\",\"'-\",\"a=b\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.cells), c.bytes) << c.name;
}

// Only the last extension of the file name is replaced: a dot in a folder name is not taken as
// one, and a .csv path is kept as it is.
TEST(W32Excel, PathsTakeTheCsvExtension) {
    struct Case {
        const char* path;
        const char* csv;
    } cases[] = {
        {"C:\\data\\results.txt", "C:\\data\\results.csv"},
        {"C:\\data\\results", "C:\\data\\results.csv"},
        {"C:\\data.old\\results", "C:\\data.old\\results.csv"},
        {"/tmp/data.old/results", "/tmp/data.old/results.csv"},
        {"/tmp/out.csv", "/tmp/out.csv"},
        {"out.tar.gz", "out.tar.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CW32Excel::CsvPath(c.path), c.csv);
}

TEST(W32Excel, FilesAreReplacedWholeOrNotAtAll) {
    CTestDir dir;
    CW32Excel out;
    // An empty path cannot be opened.
    EXPECT_FALSE(out.Open(""));
    ASSERT_TRUE(out.Open(dir.Path("export.txt")));
    // The writer targets the .csv path even when given .txt.
    EXPECT_EQ(out.GetFileName(), dir.Path("export.csv"));
    out.WriteText("new");
    out.EndRow();
    // Nothing is seen at the target before the writer closes.
    EXPECT_FALSE(QFileInfo::exists(dir.Path("export.csv")));
    EXPECT_TRUE(out.Close());
    QFile file(dir.Path("export.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\"new\"\r\n");
    file.close();

    // A folder that cannot be written: the open fails and the old file stays.
    QFile(dir.Path()).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(dir.Path()).isWritable()) GTEST_SKIP() << "running with rights over every folder";
    // The open fails because nothing new can be created in the folder, and the earlier file is
    // untouched.
    EXPECT_FALSE(out.Open(dir.Path("export.csv")));
    // The write right is given back before the checks, so a failed ASSERT does not leave the
    // folder read-only.
    QFile(dir.Path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\"new\"\r\n");
}

// Writing to /dev/full fails with no space left; the failure is reported by Close, along with the
// system's error text.
TEST(W32Excel, AFailedWriteIsReported) {
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    CW32Excel out;
    ASSERT_TRUE(out.Open(&full));
    out.WriteText(QString(100000, 'x'));
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(out.ErrorString(), "No space left on device");
}

TEST(W32Excel, AStoppedWriterLeavesTheOldFile) {
    CTestDir dir;
    const QString path = dir.Path("out.csv");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const auto files = [&] { return QDir(dir.Path()).entryList(QDir::Files).size(); };
    // Each pass writes 20 rows of 40,000 characters, enough that part of the output reaches the
    // disk while the target keeps its old content.
    for (bool abandon : {true, false}) { // abandoned, or dropped without Close
        CW32Excel out;
        ASSERT_TRUE(out.Open(path));
        for (int row = 0; row < 20; ++row) { // more than is held back before a write
            out.WriteText(QString(40000, 'x'));
            out.EndRow();
        }
        EXPECT_EQ(files(), 2); // the old file and the one being written
        // In the other pass the writer is destroyed without Close; either way the part written so
        // far is removed, leaving only the old file.
        if (abandon) out.Abandon();
    }
    EXPECT_EQ(files(), 1);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
}

class PageExportTest : public PageFixture {
protected:
    // A Results page showing Result ID, User ID, Status and Kinetic Data.
    std::unique_ptr<PageCore> ResultsPage() {
        // Keeps only four columns, in the page's own column order; FilterChanged is called after
        // m_columns is replaced.
        auto page = Page("Results");
        page->RestoreDefaultView();
        QList<CPageFilterColumn> kept;
        for (const CPageFilterColumn& column : page->Filter().m_columns)
            if (QStringList({"ResultID", "UserID", "Status", "KineticData"})
                    .contains(column.m_strFieldName))
                kept << column;
        page->Filter().m_columns = kept;
        page->FilterChanged();
        return page;
    }
};

TEST_F(PageExportTest, ExportAllDataWritesTheHeaderAndTheShownTexts) {
    AddRow(TBL_RESULTS,
           {{"ResultID", "R1"}, {"UserID", "=cmd"}, {"Status", "1"}, {"KineticData", "1;2"}});
    AddRow(TBL_RESULTS, {{"ResultID", "R\"2\""}, {"UserID", "CD"}, {"Status", "9"}});
    auto page = ResultsPage();
    CRecordingProgress progress;
    const QByteArray bytes = Write([&](CW32Excel& out) {
        // The lines are written in the order given, so record 1 comes before record 0; the
        // progress range is the number of lines, and the bar reaches it at the end.
        ExportData(*page, {1, 0}, out, &progress);
    });
    // Each cell is the shown text: Status 1 shows as Good, 9 as stored, =cmd gets the apostrophe,
    // and a missing value is an empty quoted text.
    EXPECT_EQ(bytes, "sep=,\r\n"
                     "\"Result ID\",\"User ID\",\"Status\",\"Kinetic Data\"\r\n"
                     "\"R\"\"2\"\"\",\"CD\",\"9\",\"\"\r\n"
                     "\"R1\",\"'=cmd\",\"Good\",\"1;2\"\r\n");
    EXPECT_EQ(progress.m_log, QStringList({"title: Export Results"}));
    EXPECT_EQ(progress.m_lines[0], QStringList({"Exporting data to CSV file"}));
    EXPECT_EQ(progress.m_range[0], 2);
    EXPECT_EQ(progress.m_pos[0], 2);
}

// Each column becomes a row with its title and one cell per record. The Kinetic Data row gives
// each record's point count as an integer, then one row per point index from 0 holds the points as
// reals, with an empty cell where a record has fewer points.
TEST_F(PageExportTest, KineticLayoutIsTransposed) {
    AddRow(
        TBL_RESULTS,
        {{"ResultID", "R1"}, {"UserID", "AB"}, {"Status", "1"}, {"KineticData", "120;131.5;0.1"}});
    AddRow(TBL_RESULTS,
           {{"ResultID", "R2"}, {"UserID", "CD"}, {"Status", "3"}, {"KineticData", ""}});
    AddRow(TBL_RESULTS,
           {{"ResultID", "R3"}, {"UserID", "EF"}, {"Status", "2"}, {"KineticData", "12345678"}});
    auto page = ResultsPage();
    ASSERT_TRUE(HasKineticData(*page));
    const QByteArray bytes = Write([&](CW32Excel& out) {
        ExportKineticData(*page, {0, 1, 2}, out);
    });
    EXPECT_EQ(bytes, "sep=,\r\n"
                     "\"Result ID\",\"R1\",\"R2\",\"R3\"\r\n"
                     "\"User ID\",\"AB\",\"CD\",\"EF\"\r\n"
                     "\"Status\",\"Good\",\"Bad\",\"Uncertain\"\r\n"
                     "\"Kinetic Data\",3,0,1\r\n"
                     "0,120,,1.23457E+07\r\n"
                     "1,131.5,,\r\n"
                     "2,0.1,,\r\n");
    // A page with no kinetic column has no kinetic data.
    EXPECT_FALSE(HasKineticData(*Page("Sites")));
}
TEST_F(PageExportTest, LongTextsAreWrittenWhole) {
    // At forty thousand characters each, the eight notes exceed what the writer holds back, so the
    // file is written in several pieces.
    const QString notes = QString(39999, 'n') + QChar(0x00E9); // two bytes at the very end
    for (int i = 0; i < 8; ++i)
        AddRow(TBL_SITES, {{"Name", QString("Site %1").arg(i)}, {"Notes", notes}});
    auto page = Page("Sites");
    page->RestoreDefaultView();
    QList<int> lines;
    for (int line = 0; line < page->LineCount(); ++line)
        lines << line;
    const QByteArray inMemory = Write([&](CW32Excel& out) { ExportData(*page, lines, out); });

    CW32Excel out; // the same through a file, written in several pieces
    ASSERT_TRUE(out.Open(m_dir.Path("sites.csv")));
    EXPECT_TRUE(ExportData(*page, lines, out));
    ASSERT_TRUE(out.Close()) << qPrintable(out.ErrorString());
    QFile file(m_dir.Path("sites.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_EQ(written, inMemory);
    const QByteArray cell = '"' + notes.toUtf8() + "\"\r\n";
    // Every cell must come out whole, the two-byte character included, once per row.
    EXPECT_EQ(written.count(cell), 8);
}

// A progress report whose person asks the program to quit at a given step.
class QuittingProgress : public CRecordingProgress {
public:
    // m_nAt is the bar position at which the quit is requested.
    explicit QuittingProgress(int at) : m_nAt(at) {}
    // The quit request is cleared when the report is destroyed, so it does not carry into later
    // tests.
    ~QuittingProgress() override { W32ClearQuit(); }
    void SetPos(int bar, int pos) override {
        CRecordingProgress::SetPos(bar, pos);
        // The position is recorded before the request, so m_pos shows the step at which the export
        // stopped.
        if (pos == m_nAt) W32RequestQuit();
    }

private:
    int m_nAt;
};

TEST_F(PageExportTest, BothLayoutsStopBetweenRowsOnAQuitRequest) {
    for (int i = 0; i < 10; ++i)
        AddRow(TBL_RESULTS, {{"ResultID", QString("R%1").arg(i)}, {"KineticData", "1;2;3;4"}});
    auto page = ResultsPage();
    const QList<int> lines = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char* name;
        std::function<bool(CW32Excel&, CW32Progress&)> run;
        // The data layout writes the sep line and the header before its rows, the kinetic layout
        // only the sep line.
        int rowsBefore; // written ahead of the first counted row
    } layouts[] = {
        {"data", [&](CW32Excel& out, CW32Progress& p) { return ExportData(*page, lines, out, &p); },
         2},
        {"kinetic",
         [&](CW32Excel& out, CW32Progress& p) { return ExportKineticData(*page, lines, out, &p); },
         1},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        QuittingProgress progress(3);
        bool whole = true;
        const QByteArray bytes = Write([&](CW32Excel& out) { whole = layout.run(out, progress); });
        // A stopped export returns false, and exactly three counted rows follow the ones written
        // ahead.
        EXPECT_FALSE(whole);
        EXPECT_EQ(progress.m_pos[0], 3);
        EXPECT_EQ(bytes.count('\n'), layout.rowsBefore + 3);
    }
    CRecordingProgress unasked; // without the request the same runs to the end
    const QByteArray all = Write([&](CW32Excel& out) { ExportData(*page, lines, out, &unasked); });
    // A full export gives twelve lines: the sep line, the header and one row for each of the ten
    // records.
    EXPECT_EQ(all.count('\n'), 12);
}
} // namespace
