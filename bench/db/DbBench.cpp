// Table store benchmark: generates a Results table of realistic rows, then reads it whole,
// saves new rows and upgrades the database, printing "name seconds peak-kB" lines.
#include "BenchCpu.h"
#include "db/Q47Database.h"
#include "db/W32Database.h"
#include "platform/W32Prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {
// ru_maxrss is the peak resident size this process has reached so far, in kilobytes on Linux; main
// runs only one command per process, so the figure covers that command plus start-up.
long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One realistic test result as the synchronisation writes it.
QStringList ResultRow(const QStringList& fields, int uid, QRandomGenerator& random) {
    // Every field except the reading is chosen by uid modulo the table's length, so rows repeat in
    // a fixed cycle: uid 23 gets "Hand Swab", "LAB3" and "Sink 4".
    const char* protocols[] = {"ATP Surface", "ATP Water", "Rinse Check", "Hand Swab"};
    const char* users[] = {"AB1", "CD22", "QA7", "LAB3"};
    const char* locations[] = {"Slicer 2", "Filler Nozzle", "Conveyor B", "Sink 4", "Door Handle"};
    const char* bands[] = {"Pass", "Caution", "Fail"};
    QStringList row;
    // The reading is drawn once per row, before the field loop, so TubeReading, Result and
    // Percentage agree; bounded(20000) gives 0 to 19999, and 12345 becomes Percentage "61.7".
    const int rlu = random.bounded(20000);
    // Every twentieth uid is kinetic: Type "4", a nonzero KineticRate and a filled KineticData.
    const bool kinetic = uid % 20 == 0;
    // Values are appended in the order of `fields`, so the row matches the table's column order;
    // an unknown name still adds an empty string, which keeps the count equal. For uid 100:
    // ResultID "KA-ROVA/100002-000100", TimeDate "2405170440".
    for (const QString& name : fields) {
        QString v;
        if (name == "UID")
            v = QString::number(uid);
        else if (name == "ResultID")
            v = QString::asprintf("KA-ROVA/%06d-%06d", 100000 + uid % 7, uid);
        else if (name == "UnitID")
            v = QString::asprintf("KA-ROVA/%06d", 100000 + uid % 7);
        else if (name == "TimeDate")
            v = QString::asprintf("%02d%02d%02d%02d%02d", 20 + uid % 6, 1 + uid % 12, 1 + uid % 28,
                                  uid % 24, uid % 60);
        else if (name == "UserID")
            v = users[uid % 4];
        else if (name == "Site")
            v = "North Plant";
        else if (name == "Location")
            v = locations[uid % 5];
        else if (name == "SampleID")
            v = QString::asprintf("S%07d", uid);
        else if (name == "SampleType")
            v = "S";
        else if (name == "Protocol")
            v = protocols[uid % 4];
        else if (name == "Type")
            v = kinetic ? "4" : "1";
        else if (name == "TubeReading" || name == "Result")
            v = QString::number(rlu);
        else if (name == "TubeUnits" || name == "Units")
            v = "RLU";
        else if (name == "Percentage")
            v = QString::asprintf("%.1f", rlu / 200.0);
        else if (name == "Status")
            v = QString::number(uid % 3);
        else if (name == "Band")
            v = bands[uid % 3];
        else if (name == "LLimit")
            v = "150";
        else if (name == "ULimit")
            v = "300";
        else if (name == "KineticRate")
            v = kinetic ? "12.5" : "0.0";
        else if (name == "KineticData")
            v = kinetic ? "120;131;150;171;190;230;260;300" : "";
        else if (name == "Repeat")
            v = "0";
        else
            v = "";
        // Every branch sets v, so each field adds exactly one value.
        row << v;
    }
    return row;
}

// The column names are read through the table store; if connecting or reading fails the list is
// empty, and Generate then fails. The connection closes when db goes out of scope, before Generate
// opens the file directly.
QStringList ResultFields(const QString& path) {
    CW32Database db;
    QList<CW32DatabaseField> fields;
    QStringList names;
    if (db.ConnectFile(false, path) && db.ReadFields("Results", fields))
        for (const CW32DatabaseField& f : fields)
            names << f.m_strName;
    return names;
}

int Generate(const QString& path, int rows) {
    const QStringList fields = ResultFields(path);
    sqlite3* db = nullptr;
    // Returns 1 either when no columns were found or when SQLite cannot open the file.
    if (fields.isEmpty() || sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return 1;
    QStringList marks;
    for (int i = 0; i < fields.size(); ++i)
        marks << "?";
    const QByteArray sql = QString("INSERT INTO Results VALUES (%1)").arg(marks.join(',')).toUtf8();
    sqlite3_stmt* statement = nullptr;
    // All rows go into one transaction; without it SQLite would commit each insert on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    QRandomGenerator random(7);
    for (int uid = 1; uid <= rows; ++uid) {
        const QStringList row = ResultRow(fields, uid, random);
        for (int i = 0; i < row.size(); ++i) {
            const QByteArray v = row[i].toUtf8();
            // The first column gets the uid as an integer and every other column is bound as text.
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because v is freed at
            // the end of each iteration.
            if (i == 0)
                sqlite3_bind_int(statement, 1, uid);
            else
                sqlite3_bind_text(statement, i + 1, v.constData(), v.size(), SQLITE_TRANSIENT);
        }
        // Reset lets the one prepared statement be used again; each row's values overwrite the
        // previous bindings.
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    // The store's counter is moved past the generated rows, so that UIDs 1 to rows stay unique:
    // 50000 rows set NextUID to '50001'.
    const QByteArray counter =
        QString("UPDATE Pages SET NextUID='%1' WHERE \"Table\"='Results'").arg(rows + 1).toUtf8();
    sqlite3_exec(db, counter.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// A database file, or a server's connection target.
bool Open(CW32Database& db, bool writable, const QString& target) {
    // IsServerTarget chooses between a server connection and a file, so every command except uids
    // and upgrade accepts either.
    return CW32Database::IsServerTarget(target) ? db.ConnectServer(writable, target)
                                                : db.ConnectFile(writable, target);
}

int Read(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    CW32Database db;
    CW32DatabaseTable results("Results");
    // The timing covers connecting as well as reading the whole table.
    if (!Open(db, false, path) || !db.ReadTable(results)) return 1;
    std::printf("read %.3f %ld %d\n", timer.nsecsElapsed() / 1e9, PeakKb(),
                results.GetRecordCount());
    return 0;
}

// Writes the SQL the shell runs for the same rows, then saves them through the table store.
int Save(const QString& path, int rows, const QString& sqlOut) {
    CW32Database db;
    CW32DatabaseTable results("Results");
    if (!Open(db, true, path) || !db.ReadTable(results)) return 1;
    QStringList fields;
    for (const CW32DatabaseField& f : results.m_fields)
        fields << f.m_strName;
    QRandomGenerator random(11);
    // The identifiers ResultRow puts into these rows start one million past the store's next UID.
    const int first = db.GetNextUID("Results") + 1000000;
    QFile sql(sqlOut);
    // The SQL file is written, and every row made, before the timer starts, so only the store's
    // work is measured.
    sql.open(QIODevice::WriteOnly);
    sql.write("BEGIN;\n");
    std::vector<QStringList> made;
    for (int i = 0; i < rows; ++i) {
        QStringList row = ResultRow(fields, first + i, random);
        QStringList quoted;
        for (const QString& v : row)
            quoted << "'" + QString(v).replace("'", "''") + "'";
        sql.write(QString("INSERT INTO \"Results\" VALUES (%1);\n").arg(quoted.join(',')).toUtf8());
        made.push_back(std::move(row));
    }
    sql.write("COMMIT;\n");
    sql.close();
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuSeconds();
    for (const QStringList& row : made) {
        // Values are set by column index in m_fields order, which is the order ResultRow followed.
        const int r = results.AddRecord(false);
        for (int f = 0; f < row.size(); ++f)
            results.SetValue(r, f, row[f]);
    }
    if (!db.SaveTable(results)) return 1;
    std::printf("save %.3f %ld %d %.3f\n", timer.nsecsElapsed() / 1e9, PeakKb(), rows,
                CpuSeconds() - cpu);
    return 0;
}

// Identifiers for `count` merged results: one counter update each (as the merge used to take
// them), then the whole batch in one step (as it does now).
int Uids(const QString& path, int count) {
    CW32Database db;
    if (!db.ConnectFile(true, path)) return 1;
    QElapsedTimer timer;
    timer.start();
    // Each call takes one identifier separately; a result of zero or less counts as a failure and
    // ends the command with 1.
    for (int i = 0; i < count; ++i)
        if (db.GetNextUID("Results") <= 0) return 1;
    const double single = timer.nsecsElapsed() / 1e9;
    timer.restart();
    // One call reserves the same count at once, so the output "uids SINGLE BATCH N" compares the
    // two ways.
    if (db.ReserveUIDs("Results", count) <= 0) return 1;
    std::printf("uids %.4f %.4f %d\n", single, timer.nsecsElapsed() / 1e9, count);
    return 0;
}

int Upgrade(const QString& dataDir) {
    CW32ScriptedPrompt prompt; // answers the update question with its default... so say OK
    prompt.Answer(W32Answer::Ok);
    QElapsedTimer timer;
    timer.start();
    // Building the database runs the upgrade, and the scripted prompt answers the question it
    // asks.
    CQ47Database db(dataDir);
    // Success requires at least one prompt, the last of which reports success; otherwise the line
    // shows 0 and the exit code is 1.
    const bool ok = !prompt.m_asked.isEmpty() &&
                    prompt.m_asked.last().text.startsWith("The Database has been successfully");
    std::printf("upgrade %.3f %ld %d\n", timer.nsecsElapsed() / 1e9, PeakKb(), ok ? 1 : 0);
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Commands are matched on the exact argument count; any other shape prints the usage and
    // returns 64.
    if (a.size() == 4 && a[1] == "generate") return Generate(a[2], a[3].toInt());
    if (a.size() == 3 && a[1] == "read") return Read(a[2]);
    if (a.size() == 5 && a[1] == "save") return Save(a[2], a[3].toInt(), a[4]);
    if (a.size() == 3 && a[1] == "upgrade") return Upgrade(a[2]);
    if (a.size() == 4 && a[1] == "uids") return Uids(a[2], a[3].toInt());
    std::fprintf(
        stderr,
        "usage: db_bench generate FILE N | read FILE | save FILE N SQLOUT | upgrade DATADIR | "
        "uids FILE N\n");
    return 64;
}
