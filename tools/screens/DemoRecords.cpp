/*
 * Seeds the database with sites, locations, test plans, users, samples, an assay with its
 * protocol, saved page filters and a network Unit. Every record goes through Add(), which appends
 * a row, fills the named fields and returns the row's UID. Later records store those UIDs in their
 * Site, Assay or User fields, so parent records must be added first. AddDemoRecords() saves all
 * tables before writing the filters, while AddDemoWifiUnit() saves only the Units table.
 */
#include "DemoRecords.h"

#include "db/PageFilter.h"
#include "db/Q47Database.h"
#include "dialogs/PasswordCode.h"
#include "unit/ops/UnitRecords.h"

#include <QStringList>
#include <initializer_list>
#include <utility>

namespace {
using Values = std::initializer_list<std::pair<const char*, QString>>;

// A new record of the table with these values; its UID.
QString Add(CQ47Database& db, Q47Table which, Values values) {
    CQ47DatabaseTable& table = db.Table(which);
    // The position AddRecord returns is used for every SetValue call and for reading the UID back.
    const int position = db.AddRecord(table);
    for (const auto& [field, value] : values)
        table.SetValue(position, QLatin1String(field), value);
    // The UID is read after the values are set and lets the caller link other records to this one.
    return table.GetValue(position, QStringLiteral("UID"));
}

void AddSitesAndPlaces(CQ47Database& db, QString& north, QString& south) {
    north = Add(db, TBL_SITES,
                {{"Name", "North Plant"}, {"Description", "Meat processing and slicing"}});
    south =
        Add(db, TBL_SITES, {{"Name", "South Plant"}, {"Description", "Dairy filling and packing"}});
    const struct {
        const char* name;
        const char* description;
        // A reference to the caller's north or south string, which already holds the UID when the
        // array is built.
        const QString& site;
        const char* frequency;
    } locations[] = {
        {"Slicer Blade", "Slicer 1, blade and guard", north, "1"},
        {"Conveyor Belt 2", "Belt after the slicers", north, "2"},
        {"Cold Room Door", "Handle and seal", north, "4"},
        {"Filler Nozzle", "Yoghurt filler, nozzle tips", south, "1"},
        {"Packing Table", "Stainless table at the end of line 3", south, "3"},
    };
    for (const auto& l : locations)
        Add(db, TBL_LOCATIONS,
            {{"Name", l.name},
             {"Description", l.description},
             {"Site", l.site},
             {"Frequency", l.frequency}});
    Add(db, TBL_TESTPLANS,
        {{"Name", "Daily Pre-Op Hygiene"},
         {"Description", "Every food-contact surface before start-up"},
         {"Site", north}});
    Add(db, TBL_TESTPLANS,
        {{"Name", "Weekly Deep Clean"},
         {"Description", "Drains, doors and hand-contact points"},
         {"Site", "1"}});
}

QString AddUsers(CQ47Database& db, const QString& north, const QString& south) {
    const QString anna =
        Add(db, TBL_USERS,
            {{"ID", "AB01"},
             {"Name", "Anna Berg"},
             {"Site", north},
             {"AppUser", "1"},
             {"Password", QString::number(PasswordCode(QStringLiteral("SWAB24")))}});
    Add(db, TBL_USERS,
        {{"ID", "CK02"},
         {"Name", "Carl Kern"},
         {"Site", south},
         {"Restrictions", "Worklist;Settings"}});
    Add(db, TBL_USERS,
        {{"ID", "QA"}, {"Name", "Quality Team"}, {"Restrictions", "Buttons;Comment;Tagging"}});
    // Only the first user's UID is returned; AddSamples assigns it to one sample.
    return anna;
}

void AddMethods(CQ47Database& db) {
    const QString assay = Add(db, TBL_ASSAYS,
                              {{"Name", "ATP Low Range"},
                               {"Description", "High-sensitivity reagent for rinse water"},
                               {"DataX", "0;500;2000;10000;50000"},
                               {"DataY", "0;0.5;2.1;10.4;52"}});
    // The protocol's Assay field holds the UID returned above, which links the two records.
    Add(db, TBL_PROTOCOLS,
        {{"Name", "Rinse Water"},
         {"Description", "Final rinse water, control and two tubes"},
         {"Barcode", "RW-01"},
         {"Assay", assay},
         {"Method", "3"},
         {"DPs", "1"},
         {"Units", "ng/ml"},
         {"ResultBands", "0;Clean;GREEN;Good;1.5;Check;ORANGE;Uncertain;5;Dirty;RED;Bad"},
         {"PercentBands", "0;Same;GREEN;Good;20;Differs;YELLOW;Uncertain;50;Apart;RED;Bad"},
         {"PercentStyle", "1"}});
}

void AddSamples(CQ47Database& db, const QString& user) {
    const struct {
        const char* sample;
        const char* batch;
        const char* priority;
        const char* notes;
    } samples[] = {
        {"S-24-1001", "LOT 7731", "3", "Before restart"},
        {"S-24-1002", "LOT 7731", "1", ""},
        {"S-24-1003", "LOT 7740", "2", "Retest after clean"},
    };
    // Only the sample whose priority is "2" gets the user's UID; the other two get "0" in User.
    for (const auto& s : samples)
        Add(db, TBL_WORKLIST,
            {{"SampleID", s.sample},
             {"PatientID", s.batch},
             {"Priority", s.priority},
             {"User", s.priority == QLatin1String("2") ? user : QStringLiteral("0")},
             {"Notes", s.notes}});
}

// A saved view of a page: its default columns, one of them filtered and one sorted.
void AddFilter(CQ47Database& db, Q47Table which, const QString& name, const QString& field,
               const QString& filtering, const QString& sortField) {
    CPageFilter filter;
    filter.Reset(&db.Table(which), name);
    for (CPageFilterColumn& column : filter.m_columns) {
        // Columns that match neither argument keep their defaults; if field and sortField name the
        // same column, it gets both the filter and the sort.
        if (column.m_strFieldName == field) column.m_strFiltering = filtering;
        if (column.m_strFieldName == sortField)
            column.m_strSorting = PageSortNames()[PSO_ASCENDING];
    }
    filter.Save(db);
}
} // namespace

void AddDemoRecords(CQ47Database& db) {
    QString north, south;
    AddSitesAndPlaces(db, north, south);
    AddSamples(db, AddUsers(db, north, south));
    AddMethods(db);
    // The filters are written afterwards by their own Save calls, so this SaveAll does not cover
    // them.
    db.SaveAll();
    // This keeps Results lines whose Band text equals Pass and sorts them by Location, ascending;
    // no result records are added here.
    AddFilter(db, TBL_RESULTS, QStringLiteral("Pass Results"), QStringLiteral("Band"),
              QStringLiteral("Text_Equals_Pass_"), QStringLiteral("Location"));
    AddFilter(db, TBL_LOCATIONS, QStringLiteral("North Plant Locations"), QStringLiteral("Site"),
              QStringLiteral("Text_Contains_North_"), QStringLiteral("Name"));
}

int AddDemoWifiUnit(CQ47Database& db) {
    CQ47DatabaseTable& units = db.Table(TBL_UNITS);
    const int row = units.AddRecord(true, 457);
    units.SetValue(row, QStringLiteral("Name"), QStringLiteral("Dairy Line 3"));
    units.SetValue(row, QStringLiteral("SerialNumber"), QStringLiteral("000457"));
    // The Wi-Fi password is stored scrambled with Q47PasswordKey() and becomes the fifth
    // semicolon-separated part of Address.
    const QString password = Q47ScramblePassword("fill-line-3", Q47PasswordKey());
    units.SetValue(row, QStringLiteral("Connectivity"), QStringLiteral("1"));
    units.SetValue(row, QStringLiteral("Address"),
                   QStringLiteral("192.168.20.57;255.255.255.0;192.168.20.1;PLANT-SOUTH;") +
                       password);
    // Only the Units table is written, because this runs after the synchronisation, not before it.
    db.SaveTable(units);
    // main passes this row to SaveDialogs for the connectivity dialog.
    return row;
}
