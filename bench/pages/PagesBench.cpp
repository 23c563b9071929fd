// Page benchmark on a Results table: rebuilding the list (filtered and sorted, default view,
// one sort key), formatting one screen, the page's memory per shown line and the early stop of
// the column choices. Prints "name seconds extra" lines; run.sh puts the sqlite3 shell beside it.
#include "db/Q47Database.h"
#include "pages/core/PageCore.h"
#include "platform/W32Prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {
int Column(const PageCore& page, const char* field) {
    for (int c = 0; c < page.ColumnCount(); ++c)
        if (page.Filter().m_columns[c].m_strFieldName == QLatin1String(field)) return c;
    return -1;
}

// Best of three rebuilds, in seconds.
double TimeRefresh(PageCore& page) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        page.Refresh();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

void Views(PageCore& page) {
    page.RestoreDefaultView();
    double seconds = TimeRefresh(page);
    std::printf("default %.3f %d\n", seconds, page.LineCount());
    page.Filter().m_columns[Column(page, "Location")].m_strSorting = "A-Z";
    seconds = TimeRefresh(page);
    std::printf("onekey %.3f %d\n", seconds, page.LineCount());
    page.RestoreDefaultView();
    page.Filter().m_columns[Column(page, "Location")].m_strFiltering = "Text_Contains_sink_";
    page.Filter().m_columns[Column(page, "Location")].m_strSorting = "A-Z";
    page.Filter().m_columns[Column(page, "TimeDate")].m_strFiltering = "Date_Range_2405010000_+1 M";
    page.Filter().m_columns[Column(page, "TimeDate")].m_strSorting = "Z-A";
    seconds = TimeRefresh(page);
    std::printf("filtered %.3f %d\n", seconds, page.LineCount());
}

// One screen: 40 lines by every column, at many places of the default view.
void Screen(PageCore& page) {
    page.RestoreDefaultView();
    const int screens = 200;
    qsizetype characters = 0;
    QElapsedTimer timer;
    timer.start();
    for (int s = 0; s < screens; ++s) {
        const int first = (s * 4999) % std::max(1, page.LineCount() - 40);
        for (int line = first; line < first + 40; ++line)
            for (int c = 0; c < page.ColumnCount(); ++c)
                characters += page.GetCellText(line, c).size();
    }
    std::printf("screen %.6f %d\n", timer.nsecsElapsed() / 1e9 / screens,
                static_cast<int>(characters / screens));
}

// Heap held by the page above the table, per shown line.
void Memory(CQ47Database& db) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto page = std::make_unique<PageCore>(db, *FindPage("Results"));
    page->RestoreDefaultView();
    malloc_trim(0);
    const size_t after = mallinfo2().uordblks;
    std::printf("memory %.2f %d\n", double(after - before) / page->LineCount(), page->LineCount());
}

void Choices(PageCore& page) {
    const int field = page.Table().GetFieldIndex("ResultID");
    QElapsedTimer timer;
    timer.start();
    const QStringList first = page.GetColumnChoices(field, 20);
    const double limited = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const QStringList all = page.GetColumnChoices(page.Table().GetFieldIndex("Location"), 0);
    const double whole = timer.nsecsElapsed() / 1e9;
    std::printf("choices %.6f %d %.3f %d\n", limited, int(first.size()), whole, int(all.size()));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pages_bench DATADIR (holding Database.mdb and Default.mdb)\n");
        return 64;
    }
    CW32ScriptedPrompt prompt;
    QElapsedTimer timer;
    timer.start();
    CQ47Database db(QString::fromLocal8Bit(argv[1]));
    if (db.QuitRequested()) return 1;
    std::printf("read %.3f %d\n", timer.nsecsElapsed() / 1e9,
                db.Table(TBL_RESULTS).GetRecordCount());
    Memory(db);
    PageCore page(db, *FindPage("Results"));
    Views(page);
    Screen(page);
    Choices(page);
    return 0;
}
