// The shape of the built template database that the database layer and the pages rely on.
#include "common/TempDir.h"

#include <algorithm>

#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// The data tables. Each must start with an integer UID, hold only text values, have one UID 0
// default row and have a NextUID counter in Pages.
const QStringList kTables = {"Results",   "Users",  "WorkList", "Locations", "TestPlans", "Sites",
                             "Protocols", "Assays", "Units",    "Filters",   "Settings"};

// Symbolic limits a remarks part may use instead of a number. SRemarks::Limit accepts only these
// names, and any other symbol fails EveryColumnHasMetadataThatDecodes.
const QMap<QString, double> kLimits = {
    {"MAX_NAME_SIZE", 50},         {"MAX_NOTE_SIZE", 250},    {"MAX_UNIT_NAME", 30},
    {"MAX_PATIENTID_SIZE", 20},    {"MAX_SAMPLEID_SIZE", 16}, {"MAX_MEAS_DATA_SIZE", 600},
    {"MAX_MEAS_WINDOW_SIZE", 120}, {"MAX_RESULT_UNITS", 7},   {"MAX_RESULT_DPS", 3},
    {"MAX_ASSAY_NAME", 20},        {"MAX_ASSAY_POINTS", 10},  {"MIN_ASSAY_SCALER", 1.0e-6},
    {"MAX_ASSAY_SCALER", 1.0e6},   {"MAX_PROTOCOL_NAME", 12}, {"MAX_PROTOCOL_DESCR", 40},
    {"MAX_PROTOCOL_BARCODE", 16},  {"MAX_USER_ID", 5},        {"MAX_USER_NAME", 20},
    {"MAX_PASSWORD_SIZE", 20},     {"MAX_LOCATION_NAME", 40}};

// The type codes the pages know; the reference codes name the table they point into.
const QStringList kCodes = {"S",  "N",  "P",  "PF", "F",  "D",  "B",  "WP", "LF", "RS",
                            "PV", "PM", "PR", "PT", "AT", "AF", "AD", "CT", "CA", "PB",
                            "UP", "UR", "FD", "SL", "UU", "LU", "SU", "PU", "AU"};
// Codes whose values are UIDs in another table. BuiltInRowsAreValid requires each nonzero such
// value to match exactly one row there, and a code after "@" must be one of these keys.
const QMap<QString, QString> kReferenced = {
    {"UU", "Users"}, {"LU", "Locations"}, {"SU", "Sites"}, {"PU", "Protocols"}, {"AU", "Assays"}};

// Allowed colour names, the third entry of each result band.
const QStringList kColours = {"None", "BLACK", "GREY", "BLUE", "GREEN", "YELLOW", "ORANGE", "RED"};
// Allowed status names, the fourth entry of each result band.
const QStringList kStatuses = {"None", "Good", "Uncertain", "Bad", "Flagged", "Invalid"};

// The fields the application reads or writes, with the type code a page needs ("" for any).
struct SFieldCase {
    const char* table;
    const char* field;
    // An empty code means only the column's existence is checked. Otherwise it must equal the full
    // remarks code, including any "@" part, such as "S@UU".
    const char* code;
};
const SFieldCase kFields[] = {{"Results", "ResultID", ""},
                              {"Results", "UnitID", ""},
                              {"Results", "TimeDate", "D"},
                              {"Results", "UserID", "S@UU"},
                              {"Results", "Site", "S@SU"},
                              {"Results", "Location", "S@LU"},
                              {"Results", "PatientID", ""},
                              {"Results", "SampleID", ""},
                              {"Results", "SampleType", ""},
                              {"Results", "Repeat", ""},
                              {"Results", "Protocol", "S@PU"},
                              {"Results", "Type", ""},
                              {"Results", "TubeReading", ""},
                              {"Results", "TubeUnits", ""},
                              {"Results", "Percentage", ""},
                              {"Results", "Result", ""},
                              {"Results", "Units", ""},
                              {"Results", "Status", "RS"},
                              {"Results", "Band", ""},
                              {"Results", "LLimit", ""},
                              {"Results", "ULimit", ""},
                              {"Results", "Notes", ""},
                              {"Results", "KineticRate", ""},
                              {"Results", "KineticData", ""},
                              {"Users", "ID", ""},
                              {"Users", "Name", ""},
                              {"Users", "Password", "UP"},
                              {"Users", "Active", "B"},
                              {"Users", "Site", "SU"},
                              {"Users", "Restrictions", "UR"},
                              {"Users", "AppUser", "B"},
                              {"WorkList", "SampleID", ""},
                              {"WorkList", "PatientID", ""},
                              {"WorkList", "Priority", "WP"},
                              {"WorkList", "Protocol", "PU"},
                              {"WorkList", "User", "UU"},
                              {"WorkList", "Notes", ""},
                              {"Locations", "Name", ""},
                              {"Locations", "Site", "SU"},
                              {"TestPlans", "Name", ""},
                              {"Sites", "Name", ""},
                              {"Protocols", "Name", ""},
                              {"Protocols", "Description", ""},
                              {"Protocols", "Barcode", ""},
                              {"Protocols", "Active", "B"},
                              {"Protocols", "Assay", "AU"},
                              {"Protocols", "Method", "PM"},
                              {"Protocols", "Repeat", ""},
                              {"Protocols", "Scaler", "F"},
                              {"Protocols", "Type", "PT"},
                              {"Protocols", "Graph", ""},
                              {"Protocols", "PreZero", ""},
                              {"Protocols", "Kinetic", "B"},
                              {"Protocols", "FastData", ""},
                              {"Protocols", "Tmin", ""},
                              {"Protocols", "Tmax", ""},
                              {"Protocols", "Twindow", ""},
                              {"Protocols", "Threshold", ""},
                              {"Protocols", "DPs", ""},
                              {"Protocols", "Units", ""},
                              {"Protocols", "ResultBands", "PB"},
                              {"Protocols", "PercentBands", "PB"},
                              {"Protocols", "PercentStyle", ""},
                              {"Protocols", "LimitResult", ""},
                              {"Protocols", "LockStatus", ""},
                              {"Protocols", "Locked", ""},
                              {"Assays", "Name", ""},
                              {"Assays", "DataX", "AD"},
                              {"Assays", "DataY", "AD"},
                              {"Assays", "DataFit", "AF"},
                              {"Units", "Name", ""},
                              {"Units", "SerialNumber", ""},
                              {"Units", "Site", "SU"},
                              {"Units", "Config", ""},
                              {"Units", "Synced", "D"},
                              {"Units", "Connectivity", "CT"},
                              {"Units", "Address", "CA"},
                              {"Filters", "Page", ""},
                              {"Filters", "Name", ""},
                              {"Filters", "Fields", "FD"},
                              {"Filters", "Titles", ""},
                              {"Filters", "Filtering", ""},
                              {"Filters", "Sorting", ""},
                              {"Settings", "DBVersion", ""},
                              {"Settings", "AppCode", ""},
                              {"Settings", "UnitOEM", ""},
                              {"Settings", "TimeFormat", ""},
                              {"Settings", "DateFormat", ""},
                              {"Settings", "TimeSync", ""},
                              {"Settings", "SyncRemove", ""},
                              {"Settings", "UnitLogin", ""},
                              {"Settings", "UnitTimeout", ""},
                              {"Settings", "AppLogin", ""},
                              {"Settings", "AppProtection", ""},
                              {"Settings", "Support", ""}};

// One column description, split into its parts (missing parts are empty).
struct SRemarks {
    QString m_strTitle, m_strAlign, m_strCode, m_strCode2;
    QStringList m_limits; // parts 3 to 6
    // Part count before padding, so descriptions with more than seven parts can be rejected.
    int m_nParts = 0;
    // Whether the code part had an "@". This tells "SU" apart from "SU@", whose second code is
    // also empty.
    bool m_bAt = false;

    explicit SRemarks(const QString& text) {
        QStringList parts = text.split(';');
        m_nParts = parts.size();
        // Padding to seven parts makes every index below, and all four limit entries, exist even
        // for short text such as "Hidden;*".
        while (parts.size() < 7)
            parts << QString();
        m_strTitle = parts[0];
        m_strAlign = parts[1];
        m_bAt = parts[2].contains('@');
        // The text before the first "@", or the whole part when there is none.
        m_strCode = parts[2].section('@', 0, 0);
        // Everything after the first "@"; empty when there is no "@" or nothing follows it.
        m_strCode2 = parts[2].section('@', 1);
        m_limits = parts.mid(3, 4);
    }
    // A symbol is longer than two characters and starts with a letter. So "1e6" and "-5" are read
    // as numbers, while a short word like "ab" is read as a number and fails.
    static bool IsSymbol(const QString& part) { return part.size() > 2 && part[0].isLetter(); }
    // The value of limit part i (0 to 3); false when it neither names a known limit nor
    // reads as a number.
    bool Limit(int i, double& value) const {
        const QString& part = m_limits[i];
        bool ok = true;
        // An empty limit counts as 0 and valid. Limits 0 and 1 (parts 3 and 4) must be integers,
        // and limits 2 and 3 may be reals. So "1.5" fails as part 4 but passes as part 5, and
        // MAX_ASSAY_SCALER gives 1e6 wherever it stands.
        if (part.isEmpty())
            value = 0;
        else if (IsSymbol(part))
            ok = kLimits.contains(part), value = kLimits.value(part);
        else if (i < 2)
            value = part.toInt(&ok);
        else
            value = part.toDouble(&ok);
        return ok;
    }
};

struct SColumn {
    QString m_strName, m_strType;
};

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template is made by the build, not by the test, so a missing file stops the test
        // before any query.
        ASSERT_TRUE(QFile::exists(CTestDir::TemplatePath())) << "not built: run the build first";
        // A named connection lets TearDown remove exactly this one. Read-only opening keeps the
        // tests from changing the built file.
        m_db = QSqlDatabase::addDatabase("QSQLITE", "template");
        m_db.setDatabaseName(CTestDir::TemplatePath());
        m_db.setConnectOptions("QSQLITE_OPEN_READONLY");
        ASSERT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
        // Loads all column descriptions once into m_remarks, keyed "Table.Column", for Remarks()
        // to look up.
        for (QStringList row : Rows("SELECT TableName, ColumnName, Remarks FROM ColumnInfo"))
            m_remarks[row[0] + "." + row[1]] = row[2];
    }
    void TearDown() override {
        m_db.close();
        // The handle is released before removeDatabase, because Qt warns about a connection that
        // is still referenced when it is removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase("template");
    }

    // Runs sql with positional bind values and returns every row as strings; a NULL becomes empty
    // text. A failed query adds a non-fatal failure naming the SQL and returns no rows, so callers
    // just see nothing.
    QList<QStringList> Rows(const QString& sql, const QVariantList& args = {}) const {
        QSqlQuery query(m_db);
        query.prepare(sql);
        for (const QVariant& arg : args)
            query.addBindValue(arg);
        QList<QStringList> rows;
        if (!query.exec()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return rows;
        }
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); i++)
                row << query.value(i).toString();
            rows << row;
        }
        return rows;
    }
    QString Value(const QString& sql, const QVariantList& args = {}) const {
        const QList<QStringList> rows = Rows(sql, args);
        return rows.isEmpty() ? QString("<none>") : rows[0].value(0);
    }
    QList<SColumn> Columns(const QString& table) const {
        QList<SColumn> columns;
        for (const QStringList& row : Rows("SELECT name, type FROM pragma_table_info(?)", {table}))
            columns << SColumn{row[0], row[1]};
        return columns;
    }
    QStringList ColumnValues(const QString& table, const QString& column) const {
        QStringList values;
        // Names can't be bound, so they are put into the text; the column is quoted, the table is
        // not.
        for (const QStringList& row : Rows(QString("SELECT \"%1\" FROM %2").arg(column, table)))
            values << row[0];
        return values;
    }
    QString Remarks(const QString& table, const QString& column) const {
        // Empty when ColumnInfo has no row for the column.
        return m_remarks.value(table + "." + column);
    }

    QSqlDatabase m_db;
    QMap<QString, QString> m_remarks;
};

TEST_F(TemplateTest, TablesHaveIntegerUidFirstAndTextColumns) {
    // Declared types must be VARCHAR with a positive length without leading zero, or LONGCHAR.
    const QRegularExpression text("^(VARCHAR\\([1-9][0-9]*\\)|LONGCHAR)$");
    for (const QString& table : kTables) {
        SCOPED_TRACE(table.toStdString());
        const QList<SColumn> columns = Columns(table);
        ASSERT_GT(columns.size(), 1);
        EXPECT_EQ(columns[0].m_strName, "UID");
        EXPECT_EQ(columns[0].m_strType, "INTEGER");
        for (const SColumn& column : columns.mid(1))
            EXPECT_TRUE(text.match(column.m_strType).hasMatch())
                << column.m_strName.toStdString() << " " << column.m_strType.toStdString();
        // Values are texts (never NULL, never SQLite numbers); only UID is an integer.
        EXPECT_EQ(
            Value(QString("SELECT COUNT(*) FROM %1 WHERE typeof(UID) <> 'integer'").arg(table)),
            "0");
        for (const SColumn& column : columns.mid(1))
            EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM %1 WHERE typeof(\"%2\") <> 'text'")
                                .arg(table, column.m_strName)),
                      "0")
                << column.m_strName.toStdString();
        // Exactly one default record, UID 0, per table.
        EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM %1 WHERE UID = 0").arg(table)), "1")
            << "default record";
    }
    // The two metadata tables have fixed widths: Pages has two columns and ColumnInfo has three.
    EXPECT_EQ(Columns("Pages").size(), 2);
    EXPECT_EQ(Columns("ColumnInfo").size(), 3);
}

// For example, a NextUID of 5 on a table whose largest UID is 4 passes, and 4 would fail.
TEST_F(TemplateTest, CountersLieBeyondEveryUid) {
    QStringList counted;
    for (const QStringList& row : Rows("SELECT \"Table\", NextUID FROM Pages")) {
        SCOPED_TRACE(row[0].toStdString());
        // An unknown table aborts. The sorted comparison below fails if any data table has no
        // counter or has two.
        ASSERT_TRUE(kTables.contains(row[0]));
        counted << row[0];
        bool ok = false;
        const int next = row[1].toInt(&ok);
        EXPECT_TRUE(ok) << row[1].toStdString();
        EXPECT_GT(next, Value(QString("SELECT MAX(UID) FROM %1").arg(row[0])).toInt());
    }
    counted.sort();
    QStringList expected = kTables;
    expected.sort();
    EXPECT_EQ(counted, expected);
}

// Each described column is counted, and the last check compares that with ColumnInfo's row count.
// So a row for a missing column, or a duplicate row, makes the numbers differ.
TEST_F(TemplateTest, EveryColumnHasMetadataThatDecodes) {
    int described = 0;
    for (const QString& table : kTables) {
        for (const SColumn& column : Columns(table)) {
            SCOPED_TRACE((table + "." + column.m_strName).toStdString());
            const QString text = Remarks(table, column.m_strName);
            ASSERT_FALSE(text.isEmpty()) << "no ColumnInfo row";
            described++;
            const SRemarks remarks(text);
            EXPECT_LE(remarks.m_nParts, 7);
            EXPECT_FALSE(remarks.m_strTitle.isEmpty());
            // Align must be empty, C, R or "*"; L is not used in the template.
            EXPECT_TRUE(QStringList({"", "C", "R", "*"}).contains(remarks.m_strAlign));
            EXPECT_TRUE(kCodes.contains(remarks.m_strCode)) << remarks.m_strCode.toStdString();
            // The part after "@" is only checked when non-empty, because "SU@" is allowed.
            if (remarks.m_bAt && !remarks.m_strCode2.isEmpty()) {
                EXPECT_TRUE(kReferenced.contains(remarks.m_strCode2));
            }
            // All four limit parts must be empty, a known symbol or a number of the right kind.
            for (int i = 0; i < 4; i++) {
                double value = 0;
                EXPECT_TRUE(remarks.Limit(i, value)) << remarks.m_limits[i].toStdString();
            }
        }
        // The UID column must be hidden.
        EXPECT_EQ(SRemarks(Remarks(table, "UID")).m_strAlign, "*") << table.toStdString();
    }
    // No description for a column that does not exist.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM ColumnInfo").toInt(), described);
}

TEST_F(TemplateTest, NamedFieldsExistWithTheirTypeCodes) {
    for (const SFieldCase& field : kFields) {
        SCOPED_TRACE(std::string(field.table) + "." + field.field);
        const QList<SColumn> columns = Columns(field.table);
        EXPECT_TRUE(std::any_of(columns.begin(), columns.end(),
                                [&](const SColumn& c) { return c.m_strName == field.field; }));
        // Rebuilds the code with its "@" part only when one was written, so "S@UU" and "SU"
        // compare as written.
        if (*field.code) {
            const SRemarks remarks(Remarks(field.table, field.field));
            EXPECT_EQ(remarks.m_strCode + (remarks.m_bAt ? "@" + remarks.m_strCode2 : QString()),
                      field.code);
        }
    }
}

TEST_F(TemplateTest, SettingsRowIdentifiesTheDatabase) {
    // The first record after the default one is the settings row.
    EXPECT_EQ(Value("SELECT MIN(UID) FROM Settings WHERE UID > 0"), "1");
    // UID 1 must hold this exact database version and a non-empty AppCode; the last check allows
    // no second settings row.
    EXPECT_EQ(Value("SELECT DBVersion FROM Settings WHERE UID = 1"), "106001");
    EXPECT_FALSE(Value("SELECT AppCode FROM Settings WHERE UID = 1").isEmpty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Settings WHERE UID > 0"), "1");
}

// Built-in and default rows must be values a page or a Unit accepts as they are.
TEST_F(TemplateTest, BuiltInRowsAreValid) {
    for (const QString& table : kTables) {
        for (const SColumn& column : Columns(table)) {
            SCOPED_TRACE((table + "." + column.m_strName).toStdString());
            const SRemarks remarks(Remarks(table, column.m_strName));
            const QStringList values = ColumnValues(table, column.m_strName);
            double maxLength = 0;
            // For string codes the maximum length comes from limit 1 (part 4); a limit of 0 means
            // no length check. If the limit were MAX_USER_ID (5), a six-character value would
            // fail.
            if ((remarks.m_strCode == "S" || remarks.m_strCode == "SL") &&
                remarks.Limit(1, maxLength) && maxLength > 0) {
                for (const QString& value : values)
                    EXPECT_LE(value.size(), maxLength) << value.toStdString();
            }
            if (kReferenced.contains(remarks.m_strCode)) {
                const QString target = kReferenced[remarks.m_strCode];
                const QString count = QString("SELECT COUNT(*) FROM %1 WHERE UID = ?").arg(target);
                for (const QString& value : values) {
                    // A value of 0, or text that doesn't read as an integer, is treated as no
                    // reference and skipped.
                    if (value.toInt() != 0) {
                        EXPECT_EQ(Value(count, {value.toInt()}), "1") << value.toStdString();
                    }
                }
            }
        }
    }
    EXPECT_EQ(Value("SELECT Locked FROM Sites WHERE UID = 1"), "1");

    // The standard protocol: locked, on a locked assay, graded by ascending bands.
    const QList<QStringList> protocols = Rows(
        "SELECT p.ResultBands, a.DataX, a.DataY FROM Protocols p JOIN Assays a ON a.UID = p.Assay "
        "WHERE p.Locked = '1' AND a.Locked = '1' AND p.UID > 0");
    ASSERT_FALSE(protocols.isEmpty());
    for (const QStringList& row : protocols) {
        const QStringList bands = row[0].split(';');
        // Bands come in groups of four, and at least two are required. The first entry of each
        // group must rise strictly from band to band, and the second must be 1 to 12 characters.
        ASSERT_EQ(bands.size() % 4, 0) << row[0].toStdString();
        ASSERT_GE(bands.size(), 8);
        for (int i = 0; i < bands.size(); i += 4) {
            if (i > 0) {
                EXPECT_GT(bands[i].toDouble(), bands[i - 4].toDouble());
            }
            EXPECT_TRUE(bands[i + 1].size() >= 1 && bands[i + 1].size() <= 12);
            EXPECT_TRUE(kColours.contains(bands[i + 2])) << bands[i + 2].toStdString();
            EXPECT_TRUE(kStatuses.contains(bands[i + 3])) << bands[i + 3].toStdString();
        }
        // The assay's DataX and DataY lists must pair up, with at most 10 points, the value of
        // MAX_ASSAY_POINTS.
        const QStringList x = row[1].split(';'), y = row[2].split(';');
        EXPECT_EQ(x.size(), y.size());
        EXPECT_LE(x.size(), 10);
    }
}

} // namespace
