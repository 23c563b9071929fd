// Record codecs: result records into Results fields, configuration rows into Unit records.
#include "db/W32DatabaseTable.h"
#include "unit/ops/UnitRecords.h"

#include <QMap>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {
// An in-memory table with the given fields (field 0 "UID").
struct Table : CW32DatabaseTable {
    // Every name becomes a VARCHAR field, in the order given, with an empty third member.
    explicit Table(const QStringList& names) {
        for (const QString& name : names)
            m_fields.append({name, QStringLiteral("VARCHAR"), QString()});
    }
    // Appends a record and sets each value, reporting any field that refuses one by name. Returns
    // the new row.
    int Add(const QMap<QString, QString>& values) {
        const int row = AddRecord(false);
        for (auto it = values.begin(); it != values.end(); ++it)
            EXPECT_TRUE(SetValue(row, it.key(), it.value())) << qPrintable(it.key());
        return row;
    }
};

// The Results fields that Q47FillResultRow writes, in table order.
const QStringList kResultFields = {
    "UID",       "ResultID",   "UnitID",      "TimeDate",   "UserID",   "Site", "Location",
    "PatientID", "SampleID",   "SampleType",  "Repeat",     "Protocol", "Type", "TubeReading",
    "TubeUnits", "Percentage", "Result",      "Units",      "Status",   "Band", "LLimit",
    "ULimit",    "Notes",      "KineticRate", "KineticData"};
const QStringList kProtocolFields = {
    "UID",          "Name",         "Description", "Barcode",   "Active",  "Assay",   "Method",
    "Repeat",       "Scaler",       "Type",        "Graph",     "PreZero", "Kinetic", "FastData",
    "Tmin",         "Tmax",         "Twindow",     "Threshold", "DPs",     "Units",   "ResultBands",
    "PercentBands", "PercentStyle", "LimitResult", "LockStatus"};

// Holds one assay, UID 3, with a three-point curve. Blanks around the X values test that the parts
// are trimmed.
struct ProtocolFixture {
    Table protocols{kProtocolFields};
    Table assays{{"UID", "Name", "DataX", "DataY", "DataFit"}};
    int assay = assays.Add({{"UID", "3"},
                            {"Name", "ATP standard"},
                            {"DataX", "1; 2 ;3"},
                            {"DataY", "0.5;1.5;2.5"},
                            {"DataFit", "2"}});
    // The defaults are merged with the given values, and the given ones win. Each call appends a
    // new protocol row, so one fixture can build several protocols.
    QByteArray Build(const QMap<QString, QString>& values) {
        QMap<QString, QString> all = {{"UID", "7"},     {"Name", "Surface"}, {"Active", "1"},
                                      {"Type", "2"},    {"DPs", "2"},        {"Units", "RLU"},
                                      {"Twindow", "10"}};
        for (auto it = values.begin(); it != values.end(); ++it)
            all[it.key()] = it.value();
        return Q47BuildProtocol(protocols, protocols.Add(all), assays, assay);
    }
};

// A zero-filled result record. The offsets written are those the fill checks: 8 carries the
// protocol UID 7 of the fixture, 111 the location UID 5 and 119 the 64-bit work-list UID. The
// floats at 59, 63 and 67 come back as TubeReading, Percentage and Result.
QByteArray ResultBytes(int number, int type, int kinetic = 0) {
    QByteArray r(REC_RESULT, '\0');
    Q47Put32(r, 0, quint32(number));
    Q47Put8(r, 4, quint8(type));
    Q47Put16(r, 5, quint16(kinetic));
    Q47Put8(r, 7, 2);
    Q47Put32(r, 8, 7);
    Q47Put32(r, 12, 4);
    const quint8 time[5] = {13, 45, 9, 11, 24}; // 13:45 on 9 Nov 2024
    for (int i = 0; i < 5; ++i)
        Q47Put8(r, 16 + i, time[i]);
    Q47PutText(r, 21, "PAT-1", 20);
    Q47PutText(r, 42, "S-77", 16);
    Q47PutFloat(r, 59, 123.456f);
    Q47PutFloat(r, 63, 55.55f);
    Q47PutFloat(r, 67, 9.8765f);
    Q47Put8(r, 71, 3);
    Q47PutText(r, 72, "RLU", 7);
    Q47Put8(r, 80, 1);
    Q47PutFloat(r, 81, 1.5f);
    Q47PutFloat(r, 85, 300.0f);
    Q47Put8(r, 89, 3);
    Q47PutText(r, 90, "wiped twice", 20);
    Q47Put32(r, 111, 5);
    Q47Put64(r, 119, 0x100000009LL);
    return r;
}
} // namespace

// TimeDate runs year, month, day, hour and minute from the five time bytes, so 24, 11, 9, 13, 45
// become 2411091345. The band is taken from the index 1 the record carries, not from the result.
// 9.877 lies under 150, yet the second band, Caution, is expected. The site is found through the
// location's Site UID 2 in the sites table.
TEST(ResultRecord, FillsEveryRowFieldFromRecordProtocolUserAndLocation) {
    ProtocolFixture fx;
    const QByteArray protocol = fx.Build({{"ResultBands", "0;Pass;GREEN;Good;150;Caution;YELLOW;"
                                                          "Uncertain;300;Fail;RED;Bad"}});
    QByteArray user(REC_USER, '\0');
    Q47PutText(user, 4, "AB1", 5);
    Table locations({"UID", "Name", "Site"});
    locations.Add({{"UID", "5"}, {"Name", "Kitchen"}, {"Site", "2"}});
    Table sites({"UID", "Name"});
    sites.Add({{"UID", "2"}, {"Name", "North"}});
    // The site lookups resolve a UID to its Name through this reference field and the UID index.
    sites.SetReferenceField("Name");
    sites.BuildUidIndex();

    CQ47ResultRecord r;
    ASSERT_TRUE(r.Decode(ResultBytes(5, 2)));
    EXPECT_EQ(r.m_llWorkList, 0x100000009LL);
    Table rows(kResultFields);
    const int row = rows.AddRecord(false);
    // The Unit ID is also the prefix of ResultID, joined to the record number padded to six
    // digits.
    Q47FillResultRow(rows, row, r, {"000123", &user, &protocol, &locations, &sites});

    const QMap<QString, QString> expected = {{"ResultID", "000123-000005"},
                                             {"UnitID", "000123"},
                                             {"TimeDate", "2411091345"},
                                             {"UserID", "AB1"},
                                             {"Site", "North"},
                                             {"Location", "Kitchen"},
                                             {"PatientID", "PAT-1"},
                                             {"SampleID", "S-77"},
                                             {"SampleType", "1"},
                                             {"Repeat", "2"},
                                             {"Protocol", "Surface"},
                                             {"Type", "2"},
                                             {"TubeReading", "123.46"},
                                             {"TubeUnits", "RLU"},
                                             {"Percentage", "55.5"},
                                             {"Result", "9.877"},
                                             {"Units", "RLU"},
                                             {"Status", "3"},
                                             {"Band", "Caution"},
                                             {"LLimit", "1.500"},
                                             {"ULimit", "300.000"},
                                             {"Notes", "wiped twice"},
                                             {"KineticRate", ""},
                                             {"KineticData", ""}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(rows.GetValue(row, it.key()), it.value()) << qPrintable(it.key());
}

// With one band, the record's index 1 points past the list, so Band stays empty. Site 17 is not in
// the sites table and shows as its UID in angle brackets. Type 12 maps to "*". No user record
// leaves UserID empty.
TEST(ResultRecord, UnknownProtocolUserSiteAndBandLeaveTheirFieldsEmpty) {
    ProtocolFixture fx;
    const QByteArray protocol = fx.Build({{"ResultBands", "0;Pass;GREEN;Good"}}); // one band
    Table locations({"UID", "Name", "Site"});
    locations.Add({{"UID", "5"}, {"Name", "Kitchen"}, {"Site", "17"}});
    Table sites({"UID", "Name"});
    sites.SetReferenceField("Name");
    sites.BuildUidIndex();
    CQ47ResultRecord r;
    ASSERT_TRUE(r.Decode(ResultBytes(9, 12)));
    Table rows(kResultFields);
    const int known = rows.AddRecord(false);
    Q47FillResultRow(rows, known, r, {"000123", nullptr, &protocol, &locations, &sites});
    EXPECT_EQ(rows.GetValue(known, "Band"), "");     // index 1 of one band
    EXPECT_EQ(rows.GetValue(known, "Site"), "<17>"); // site record missing
    EXPECT_EQ(rows.GetValue(known, "SampleType"), "*");
    EXPECT_EQ(rows.GetValue(known, "UserID"), "");

    const int bare = rows.AddRecord(false);
    // Without a protocol there are no decimal places, so 123.456 becomes "123".
    Q47FillResultRow(rows, bare, r, {"000123", nullptr, nullptr, nullptr, nullptr});
    EXPECT_EQ(rows.GetValue(bare, "Protocol"), "");
    EXPECT_EQ(rows.GetValue(bare, "TubeReading"), "123"); // no decimals without a protocol
    EXPECT_EQ(rows.GetValue(bare, "Location"), "");
}

// 0 and 1 have letters. At 2 and 8 the digit is the type less one, and 9 and 191 both give "*".
TEST(ResultRecord, SampleTypeLetters) {
    const struct {
        int type;
        const char* text;
    } cases[] = {{0, "S"}, {1, "C"}, {2, "1"}, {8, "7"}, {9, "*"}, {191, "*"}};
    Table rows(kResultFields);
    for (const auto& c : cases) {
        CQ47ResultRecord r;
        ASSERT_TRUE(r.Decode(ResultBytes(1, c.type)));
        const int row = rows.AddRecord(false);
        Q47FillResultRow(rows, row, r, {"000001", nullptr, nullptr, nullptr, nullptr});
        EXPECT_EQ(rows.GetValue(row, "SampleType"), c.text) << c.type;
    }
}

TEST(ResultRecord, DecodeRefusesWrongSize) {
    CQ47ResultRecord r;
    EXPECT_FALSE(r.Decode(QByteArray(126, '\0')));
}

TEST(KineticRecord, ReadingsAcrossContinuationsAndRate) {
    ProtocolFixture fx;
    const QByteArray fast = fx.Build({{"Twindow", "150"}, {"FastData", "1"}, {"DPs", "1"}});
    QList<float> readings;
    for (int j = 0; j < 3; ++j) {
        QByteArray cont(REC_RESULT, '\0');
        Q47Put8(cont, 4, quint8(KINETIC_FIRST_TYPE + j));
        for (int i = 0; i < KINETIC_PER_RECORD; ++i)
            Q47PutFloat(cont, 5 + 4 * i, float(j * 30 + i) + 0.3f);
        Q47TakeKinetic(cont, readings, 65);
    }
    ASSERT_EQ(readings.size(), 65);
    Table rows(kResultFields);
    const int row = rows.AddRecord(false);
    Q47FillKinetic(rows, row, readings, &fast);
    EXPECT_EQ(rows.GetValue(row, "KineticRate"), "1.5");
    const QStringList data = rows.GetValue(row, "KineticData").split(';');
    ASSERT_EQ(data.size(), 65);
    EXPECT_EQ(data.first(), "0.3");
    EXPECT_EQ(data.last(), "64.3");

    const QByteArray slow = fx.Build({{"Twindow", "150"}, {"FastData", "0"}});
    Q47FillKinetic(rows, row, readings, &slow);
    EXPECT_EQ(rows.GetValue(row, "KineticRate"), "150.0");
}

// Fixed offsets of the protocol record. The description is cut to 40 characters with a NUL after
// it. The curve points start at 101 in 13-byte steps, X as a 32-bit value and Y as a float 4 bytes
// later; the fourth X is 0 because the curve has three points. With LimitResult set, the limits at
// 307 and 311 are the first and last band values. The bands fill 20-byte slots from 328: value at
// +0, name at +4, colour at +17 and meaning at +18. The percent bands follow straight after the
// two result bands, at 328+40.
TEST(ProtocolRecord, FieldsAssayBandsAndLimits) {
    ProtocolFixture fx;
    const QByteArray rec =
        fx.Build({{"Description", "A description longer than forty characters here"},
                  {"Barcode", "PRO-0001"},
                  {"Scaler", "2.5"},
                  {"Tmin", "3"},
                  {"Tmax", "600"},
                  {"Threshold", "65535"},
                  {"Kinetic", "1"},
                  {"LockStatus", "1"},
                  {"PercentStyle", "1"},
                  {"ResultBands", "10;Low;GREEN;Good;100;High;red;Bad"},
                  {"PercentBands", "50;Half;blue;flagged"},
                  {"LimitResult", "1"}});
    ASSERT_EQ(rec.size(), REC_PROTOCOL);
    EXPECT_EQ(Q47Get32(rec, 0), 7u);
    EXPECT_EQ(Q47GetText(rec, 12, 12), "Surface");
    EXPECT_EQ(Q47GetText(rec, 25, 40), "A description longer than forty characte");
    EXPECT_EQ(Q47Get8(rec, 65), 0); // NUL after 40 characters
    EXPECT_EQ(Q47GetText(rec, 78, 20), "ATP standard");
    EXPECT_EQ(Q47Get8(rec, 100), 3);
    EXPECT_EQ(Q47Get32(rec, 101 + 13), 2u);
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 105 + 26), 2.5f);
    EXPECT_EQ(Q47Get32(rec, 101 + 13 * 3), 0u);
    EXPECT_EQ(Q47Get8(rec, 231), 2);
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 252), 2.5f);
    EXPECT_EQ(Q47Get8(rec, 256), 2);
    EXPECT_EQ(Q47Get16(rec, 261), 600);
    EXPECT_EQ(Q47Get16(rec, 265), 65535);
    EXPECT_EQ(Q47Get8(rec, 268), 1);
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 307), 10.0f);
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 311), 100.0f);
    EXPECT_EQ(Q47Get8(rec, 315), 2);
    EXPECT_EQ(Q47GetText(rec, 316, 7), "RLU");
    EXPECT_EQ(Q47Get8(rec, 324), 1);
    EXPECT_EQ(Q47Get8(rec, 325), 2);
    EXPECT_EQ(Q47Get8(rec, 326), 1);
    EXPECT_EQ(Q47GetText(rec, 328 + 20 + 4, 12), "High");
    EXPECT_EQ(Q47Get8(rec, 328 + 20 + 17), 7);
    EXPECT_EQ(Q47Get8(rec, 328 + 20 + 18), 3);
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 328 + 40), 50.0f);
    EXPECT_EQ(Q47Get8(rec, 328 + 40 + 17), 3); // blue
    EXPECT_EQ(Q47Get8(rec, 328 + 40 + 18), 4); // flagged
    EXPECT_EQ(Q47Get8(rec, 527), 1);
    EXPECT_EQ(Q47GetText(rec, 568, 16), "PRO-0001");
}

// A window of 0 is sent as 1; other windows are sent as given. With LimitResult set, the lower
// limit is the first band value and the upper is the last. With one band or no band, the upper
// falls back to 100000000, and with no band the lower is 0. LimitResult 0 sends both as 0.
TEST(ProtocolRecord, TwindowAndLimitCases) {
    const struct {
        const char* twindow;
        const char* bands;
        const char* limit;
        int sentWindow;
        float lower, upper;
    } cases[] = {
        {"0", "", "1", 1, 0, 100000000.0f},
        {"2", "5;Only;GREEN;Good", "1", 2, 5, 100000000.0f},
        {"1", "5;A;GREEN;Good;6;B;RED;Bad;7;C;RED;Bad", "1", 1, 5, 7},
        {"9", "5;A;GREEN;Good;6;B;RED;Bad", "0", 9, 0, 0},
        {"9", "5;A;GREEN;Good;6;B;RED", "1", 9, 5, 100000000.0f}, // incomplete group ignored
    };
    for (const auto& c : cases) {
        ProtocolFixture fx;
        const QByteArray rec =
            fx.Build({{"Twindow", c.twindow}, {"ResultBands", c.bands}, {"LimitResult", c.limit}});
        EXPECT_EQ(Q47Get16(rec, 263), c.sentWindow) << c.twindow;
        EXPECT_FLOAT_EQ(Q47GetFloat(rec, 307), c.lower) << c.bands;
        EXPECT_FLOAT_EQ(Q47GetFloat(rec, 311), c.upper) << c.bands;
    }
}

// Nine bands are offered in each list, but the record takes six result and four percent bands. The
// barcode after them is still whole, so the dropped bands write nothing past their room.
TEST(ProtocolRecord, BandsBeyondTheRecordRoomAreDropped) {
    QString many;
    for (int i = 0; i < 9; ++i)
        many += QStringLiteral("%1;B%1;RED;Bad;").arg(i);
    ProtocolFixture fx;
    const QByteArray rec =
        fx.Build({{"ResultBands", many}, {"PercentBands", many}, {"Barcode", "KEEP"}});
    EXPECT_EQ(Q47Get8(rec, 325), 6);
    EXPECT_EQ(Q47Get8(rec, 326), 4);
    EXPECT_EQ(Q47GetText(rec, 568, 16), "KEEP");
}

// With no Name, the name at 10 repeats the ID. The password is stored as a signed 32-bit value.
// Restriction words are trimmed and matched regardless of case, and "Nonsense" adds no bit.
TEST(UserRecord, NameFallbackRestrictionsAndKeptBytes) {
    Table users({"UID", "ID", "Name", "Password", "Active", "Site", "Restrictions"});
    const int row = users.Add({{"UID", "12"},
                               {"ID", "AB1"},
                               {"Password", "-5"},
                               {"Restrictions", "buttons; Worklist;Comment;Nonsense"}});
    QByteArray rec = Q47BuildUser(users, row);
    ASSERT_EQ(rec.size(), REC_USER);
    EXPECT_EQ(Q47Get32(rec, 0), 12u);
    EXPECT_EQ(Q47UserId(rec), "AB1");
    EXPECT_EQ(Q47GetText(rec, 10, 20), "AB1");
    EXPECT_EQ(qint32(Q47Get32(rec, 31)), -5);
    EXPECT_EQ(Q47Get32(rec, 39), 0x1u | 0x400u | 0x4000u);

    // Only bytes 35–38 and 43–48 come from the kept record; the loop checks just those.
    QByteArray kept(REC_USER, char(0xEE));
    Q47KeepUserBytes(rec, kept);
    for (int i = 0; i < REC_USER; ++i) {
        const bool keptByte = (i >= 35 && i <= 38) || (i >= 43 && i <= 48);
        if (keptByte) {
            EXPECT_EQ(Q47Get8(rec, i), 0xEE) << i;
        }
    }
    EXPECT_EQ(Q47Get32(rec, 39), 0x4401u); // restrictions are ours, not kept
}

// The first call empties what earlier tests on this thread left behind. Row 40 shares the table
// with row 41. The 24-character SampleID is cut to 16, and the cut is reported once.
TEST(WorkListRecord, OrderKeyAndFields) {
    Table w({"UID", "SampleID", "PatientID", "Priority", "Protocol", "User", "Notes"});
    w.m_strName = "WorkList";
    Q47TakeCutValues(); // what earlier records of this thread cut
    w.Add({{"UID", "40"}, {"Priority", "3"}});
    const int row = w.Add({{"UID", "41"},
                           {"SampleID", "SAMPLE-ID-LONGER-THAN-16"},
                           {"PatientID", "P1"},
                           {"Priority", "2"},
                           {"Protocol", "7"},
                           {"User", "12"},
                           {"Notes", "n"}});
    const QByteArray rec = Q47BuildWorkList(w, row);
    EXPECT_EQ(qint32(Q47Get32(rec, 0)), 2 * 2 + 1 + 1 - 1000000);
    EXPECT_EQ(Q47Get32(rec, 8), 7u);
    EXPECT_EQ(Q47Get32(rec, 12), 12u);
    EXPECT_EQ(Q47GetText(rec, 21, 20), "P1");
    EXPECT_EQ(Q47GetText(rec, 42, 16), "SAMPLE-ID-LONGER");
    // The cut is told, naming the record and the field.
    EXPECT_EQ(Q47TakeCutValues(),
              QStringList{"WorkList, UID 41: SampleID of 24 characters, sent as its first 16"});
    EXPECT_TRUE(Q47TakeCutValues().isEmpty()); // told once
    EXPECT_EQ(Q47GetText(rec, 90, 20), "n");
    EXPECT_EQ(Q47Get32(rec, 119), 41u);
    // A result returning this entry's UID is read back by the same offsets.
    CQ47ResultRecord r;
    ASSERT_TRUE(r.Decode(rec));
    EXPECT_EQ(r.m_llWorkList, 41);
}

// The name is cut to 30 characters with a NUL at 31. A last argument of -1 leaves byte 52 as the
// Unit had it; the fill 0x11 shows no write. A later call with 1 writes it.
TEST(SettingsRecords, UnitSettingsKeepTheUnitsBytes) {
    QByteArray s(REC_UNIT_SETTINGS, char(0x11));
    Q47PatchUnitSettings(s, "Lab unit with a name longer than thirty", 1, 15, -1);
    EXPECT_EQ(Q47GetText(s, 1, 30), "Lab unit with a name longer th");
    EXPECT_EQ(Q47Get8(s, 31), 0);
    EXPECT_EQ(Q47Get8(s, 52), 0x11); // connectivity left alone
    EXPECT_EQ(Q47Get8(s, 53), 0x11);
    EXPECT_EQ(Q47Get8(s, 54), 1);
    EXPECT_EQ(Q47Get8(s, 55), 15);
    Q47PatchUnitSettings(s, "x", 0, 0, 1);
    EXPECT_EQ(Q47Get8(s, 52), 1);
}

// The scrambled form differs from the plain upper-case hex of the password, and unscrambling
// restores it. An odd count of digits ("ABC") or a non-hex pair ("ZZ") unscrambles to empty.
TEST(SettingsRecords, WifiBlockFromAddressWithScrambledPassword) {
    const quint8 key = 0x5C;
    const QString stored = Q47ScramblePassword("s3cret pass", key);
    EXPECT_NE(stored, QString::fromLatin1(QByteArray("s3cret pass").toHex().toUpper()));
    EXPECT_EQ(Q47UnscramblePassword(stored, key), "s3cret pass");
    EXPECT_TRUE(Q47UnscramblePassword("ABC", key).isEmpty());
    EXPECT_TRUE(Q47UnscramblePassword("ZZ", key).isEmpty());

    QByteArray block(REC_WIFI, char(0x22));
    // The value is a semicolon list, and its parts are trimmed. The third part does not parse as
    // an address, so it leaves 0 at 101. Bytes 105 and 176 keep the 0x22 fill.
    Q47PatchWifiBlock(block, " 192.168.1.50 ;255.255.255.0;bad.address; MyNet ;" + stored, key);
    EXPECT_EQ(QByteArray(block.constData() + 93, 4), QByteArray("\xC0\xA8\x01\x32", 4));
    EXPECT_EQ(QByteArray(block.constData() + 97, 4), QByteArray("\xFF\xFF\xFF\x00", 4));
    EXPECT_EQ(Q47Get32(block, 101), 0u);
    EXPECT_EQ(Q47Get8(block, 105), 0x22);
    EXPECT_EQ(Q47Get32(block, 106), 2048u);
    EXPECT_EQ(Q47GetText(block, 110, 32), "MyNet");
    EXPECT_EQ(Q47GetText(block, 143, 32), "s3cret pass");
    EXPECT_EQ(Q47Get8(block, 176), 0x22);

    QByteArray shortAddress(REC_WIFI, '\0');
    // With only an address, the password field stays empty; the address is stored as ParseIPv4
    // returns it without swap.
    Q47PatchWifiBlock(shortAddress, "10.0.0.9", key);
    EXPECT_EQ(Q47Get32(shortAddress, 93), 0x0900000Au);
    EXPECT_EQ(Q47GetText(shortAddress, 143, 32), "");
}

TEST(SettingsRecords, TimeRecordAndIdentity) {
    const QDateTime when(QDate(2031, 12, 24), QTime(7, 8, 59));
    const QByteArray t = Q47BuildTimeRecord(when, -1, 2);
    EXPECT_EQ(t, QByteArray("\x07\x08\x18\x0C\x1F\xFF\x02", 7));

    // Setting the OEM byte to 0x33, the value every byte already holds, returns false; 4 returns
    // true and lands at 15. The serial goes at 3 as 32 bits, and bytes 2 and 7 on either side keep
    // the fill.
    QByteArray identity(REC_IDENTITY, char(0x33));
    EXPECT_FALSE(Q47SetIdentityOem(identity, 0x33));
    EXPECT_TRUE(Q47SetIdentityOem(identity, 4));
    Q47SetIdentitySerial(identity, 123456);
    EXPECT_EQ(Q47Get8(identity, 15), 4);
    EXPECT_EQ(Q47Get32(identity, 3), 123456u);
    EXPECT_EQ(Q47Get8(identity, 2), 0x33);
    EXPECT_EQ(Q47Get8(identity, 7), 0x33);
}

// Twelve points are cut to ten; the tenth X sits at 101+13*9.
TEST(ProtocolRecord, AssayCurveOfMoreThanTenPointsIsCutToTheRecordsTen) {
    ProtocolFixture fx;
    fx.assays.SetValue(fx.assay, "DataX", "1;2;3;4;5;6;7;8;9;10;11;12");
    fx.assays.SetValue(fx.assay, "DataY", "1;2;3;4;5;6;7;8;9;10;11;12");
    const QByteArray rec = fx.Build({});
    EXPECT_EQ(Q47Get8(rec, 100), 10);
    EXPECT_EQ(Q47Get32(rec, 101 + 13 * 9), 10u);
    EXPECT_EQ(Q47GetText(rec, 78, 20), "ATP standard"); // the name before the points is intact
}

namespace {
// The C library's locale as Qt sets it from a comma-decimal desktop (LANG=de_DE.UTF-8).
class CommaLocale : public ::testing::Test {
protected:
    // The current locale name is copied to a std::string, because the pointer setlocale returns
    // may be overwritten by the next call. The snprintf check confirms that the C library now
    // writes a comma. TearDown restores the saved locale.
    void SetUp() override {
        m_previous = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is not generated (scripts/deps.sh does it)";
        char text[8];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        ASSERT_STREQ(text, "1,5");
    }
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }

    std::string m_previous;
};
} // namespace

// W32ToReal reads a point whatever the locale, skips leading blanks and ignores text after the
// number. SetFormatted with "%1.2f" stores "3.14", not "3,14".
TEST_F(CommaLocale, StoredValuesAndUnitRecordsKeepTheDecimalPoint) {
    EXPECT_DOUBLE_EQ(W32ToReal("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(W32ToReal(" -2.25e1 RLU"), -22.5);
    Table values({"UID", "Value"});
    const int row = values.AddRecord(false);
    ASSERT_TRUE(values.SetFormatted(row, "Value", "%1.2f", 3.14159));
    EXPECT_EQ(values.GetValue(row, "Value"), "3.14");

    // What the Unit receives.
    ProtocolFixture fx;
    // Scaler and band values with points must reach the record as the same floats. The curve's
    // second Y, 1.5, comes from the fixture's DataY "0.5;1.5;2.5".
    const QByteArray rec = fx.Build({{"Scaler", "1.5"},
                                     {"ResultBands", "10.5;Low;GREEN;Good;99.25;High;red;Bad"},
                                     {"LimitResult", "1"}});
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 252), 1.5f);
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 105 + 13), 1.5f); // second curve point's Y
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 328), 10.5f);     // first band's value
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 307), 10.5f);
    EXPECT_FLOAT_EQ(Q47GetFloat(rec, 311), 99.25f);

    // What a Unit's result becomes in the database.
    CQ47ResultRecord r;
    // A kinetic count of 2 gives the row a rate. With the default window of 10 it is "10.0", and
    // the readings carry the protocol's two decimals, "1.25;2.50".
    ASSERT_TRUE(r.Decode(ResultBytes(5, 2, 2)));
    Table rows(kResultFields);
    const int result = rows.AddRecord(false);
    Q47FillResultRow(rows, result, r, {"000123", nullptr, &rec, nullptr, nullptr});
    Q47FillKinetic(rows, result, {1.25f, 2.5f}, &rec);
    const QMap<QString, QString> expected = {
        {"TubeReading", "123.46"}, {"Percentage", "55.5"},  {"Result", "9.877"},
        {"LLimit", "1.500"},       {"KineticRate", "10.0"}, {"KineticData", "1.25;2.50"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(rows.GetValue(result, it.key()), it.value()) << qPrintable(it.key());
}
