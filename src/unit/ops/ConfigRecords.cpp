// Protocol, user and work-list records built from database rows.
#include "db/BandColour.h"
#include "db/Q47DatabaseTable.h"
#include "unit/ops/UnitRecords.h"

#include <QStringList>

namespace {
// A name's position in this table is the byte stored in the record.
const char* const kColours[] = {"None",  "BLACK",  "GREY",   "BLUE",
                                "GREEN", "YELLOW", "ORANGE", "RED"};
const char* const kStatuses[] = {"None", "Good", "Uncertain", "Bad", "Flagged", "Invalid"};
const struct {
    const char* name;
    quint32 bit;
} kRestrictions[] = {{"Buttons", 0x1},     {"Settings", 0x10},  {"Readings", 0x100},
                     {"Details", 0x200},   {"Worklist", 0x400}, {"SampleID", 0x800},
                     {"Location", 0x1000}, {"Tagging", 0x2000}, {"Comment", 0x4000}};

// Result and percent bands share one run of BAND_SIZE-byte slots starting at BANDS_AT. With six
// and four bands, the slots start at offsets 328 up to 508.
enum { MAX_RESULT_BANDS = 6, MAX_PERCENT_BANDS = 4, BANDS_AT = 328, BAND_SIZE = 20 };

// Names are trimmed and compared without case. A name that matches nothing gives 0, the same as
// the first entry "None".
template <size_t N> int IndexOf(const char* const (&names)[N], const QString& name) {
    for (size_t i = 0; i < N; ++i)
        if (name.trimmed().compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    return 0;
}

quint32 U32(const CW32DatabaseTable& t, int row, const char* field) {
    return quint32(t.GetNumber(row, field));
}

// Notes of cut values gather per thread until Q47TakeCutValues hands them over.
thread_local QStringList t_cut;

// A text field from a column of the row (or `text` in its place); a value longer than the
// field is sent cut, and noted so the person hears of it.
void PutColumn(QByteArray& rec, int offset, const CW32DatabaseTable& t, int row, const char* field,
               int maxChars, const QString& text) {
    Q47PutText(rec, offset, text, maxChars);
    // For example, a 15-character Name put into 12 is noted as "15 of 12 characters, sent as its
    // first 12".
    if (text.size() > maxChars)
        t_cut << QStringLiteral("%1, UID %2: %3 of %4 characters, sent as its first %5")
                     .arg(t.m_strName, t.GetValue(row, QStringLiteral("UID")), QLatin1String(field))
                     .arg(text.size())
                     .arg(maxChars);
}

void PutColumn(QByteArray& rec, int offset, const CW32DatabaseTable& t, int row, const char* field,
               int maxChars) {
    PutColumn(rec, offset, t, row, field, maxChars, t.GetValue(row, QLatin1String(field)));
}

void PutBand(QByteArray& rec, int index, const CQ47Band& band) {
    // Within a slot, the float is at 0, the 12-character name at 4, the colour index at 17 and the
    // status index at 18.
    const int at = BANDS_AT + index * BAND_SIZE;
    Q47PutFloat(rec, at, band.m_fValue);
    Q47PutText(rec, at + 4, band.m_strName, 12);
    Q47Put8(rec, at + 17, band.m_byColour);
    Q47Put8(rec, at + 18, band.m_byStatus);
}

void PutLimits(QByteArray& rec, bool limited, const QList<CQ47Band>& bands) {
    float lower = 0, upper = 0;
    if (limited) {
        // Bands with lower values 0, 5 and 10 give limits 0 and 10. A single band has no upper
        // value, so the upper limit becomes 100000000. When limited is false, both limits stay 0.
        lower = bands.isEmpty() ? 0.0f : bands.first().m_fValue;
        upper = bands.size() > 1 ? bands.last().m_fValue : 100000000.0f;
    }
    Q47PutFloat(rec, 307, lower);
    Q47PutFloat(rec, 311, upper);
}

void PutAssay(QByteArray& rec, const CW32DatabaseTable& assays, int row) {
    int present = 0;
    const QList<int> xs = Q47ReadIntList(assays.GetValue(row, "DataX"), 10, &present);
    const QList<double> ys = Q47ReadRealList(assays.GetValue(row, "DataY"), 10);
    PutColumn(rec, 78, assays, row, "Name", 20);
    // The count is capped at ten, matching the ten 13-byte points written from offset 101. The
    // last point ends at 230, just before DataFit at 231.
    Q47Put8(rec, 100, quint8(qMin(present, 10))); // only ten points fit in the record
    for (int i = 0; i < 10; ++i) {
        Q47Put32(rec, 101 + 13 * i, quint32(xs[i]));
        Q47PutFloat(rec, 105 + 13 * i, float(ys[i]));
    }
    Q47Put8(rec, 231, quint8(assays.GetNumber(row, "DataFit")));
}
} // namespace

int Q47ColourIndex(const QString& name) {
    return IndexOf(kColours, name);
}

int Q47StatusIndex(const QString& name) {
    return IndexOf(kStatuses, name);
}

QList<CQ47Band> Q47ParseBands(const QString& text) {
    QList<CQ47Band> bands;
    for (const StoredBand& stored : ParseStoredBands(text)) {
        CQ47Band band;
        band.m_fValue = float(W32ToReal(stored.m_strLower));
        band.m_strName = stored.m_strName;
        band.m_byColour = quint8(Q47ColourIndex(stored.m_strColour));
        band.m_byStatus = quint8(Q47StatusIndex(stored.m_strStatus));
        bands.append(band);
    }
    return bands;
}

QByteArray Q47BuildProtocol(const CW32DatabaseTable& p, int row, const CW32DatabaseTable& assays,
                            int assayRow) {
    QByteArray rec(REC_PROTOCOL, '\0');
    Q47Put32(rec, 0, U32(p, row, "UID"));
    Q47Put8(rec, 4, quint8(p.GetNumber(row, "Active")));
    PutColumn(rec, 12, p, row, "Name", 12);
    PutColumn(rec, 25, p, row, "Description", 40);
    Q47Put8(rec, 76, quint8(p.GetNumber(row, "Method")));
    Q47Put8(rec, 77, quint8(p.GetNumber(row, "Repeat")));
    PutAssay(rec, assays, assayRow);
    Q47PutFloat(rec, 252, float(W32ToReal(p.GetValue(row, "Scaler"))));
    Q47Put8(rec, 256, quint8(p.GetNumber(row, "Type")));
    Q47Put8(rec, 257, p.GetNumber(row, "Graph") ? 1 : 0);
    Q47Put8(rec, 258, p.GetNumber(row, "PreZero") ? 1 : 0);
    Q47Put16(rec, 259, quint16(p.GetNumber(row, "Tmin")));
    Q47Put16(rec, 261, quint16(p.GetNumber(row, "Tmax")));
    // Twindow is never sent below 1.
    Q47Put16(rec, 263, quint16(qMax(1, p.GetNumber(row, "Twindow"))));
    Q47Put16(rec, 265, quint16(p.GetNumber(row, "Threshold")));
    Q47Put8(rec, 267, quint8(p.GetNumber(row, "FastData")));
    Q47Put8(rec, 268, p.GetNumber(row, "Kinetic") ? 1 : 0);
    // Bands beyond the six result and four percent slots are dropped, and the counts written at
    // 325 and 326 are the kept sizes.
    const QList<CQ47Band> results =
        Q47ParseBands(p.GetValue(row, "ResultBands")).mid(0, MAX_RESULT_BANDS);
    const QList<CQ47Band> percents =
        Q47ParseBands(p.GetValue(row, "PercentBands")).mid(0, MAX_PERCENT_BANDS);
    PutLimits(rec, p.GetNumber(row, "LimitResult") != 0, results);
    Q47Put8(rec, 315, quint8(p.GetNumber(row, "DPs")));
    PutColumn(rec, 316, p, row, "Units", 7);
    Q47Put8(rec, 324, p.GetNumber(row, "LockStatus") ? 1 : 0);
    Q47Put8(rec, 325, quint8(results.size()));
    Q47Put8(rec, 326, quint8(percents.size()));
    for (int i = 0; i < results.size(); ++i)
        PutBand(rec, i, results[i]);
    for (int i = 0; i < percents.size(); ++i)
        PutBand(rec, int(results.size()) + i, percents[i]);
    Q47Put8(rec, 527, p.GetNumber(row, "PercentStyle") ? 1 : 0);
    PutColumn(rec, 568, p, row, "Barcode", 16);
    return rec;
}

QStringList Q47TakeCutValues() {
    QStringList cut;
    // Swapping empties this thread's list, so each note is handed out once.
    cut.swap(t_cut);
    return cut;
}

quint32 Q47RestrictionBits(const QString& list) {
    quint32 bits = 0;
    // The list is split on ';'. Unknown names add nothing and repeats change nothing: "Buttons;
    // Readings" gives 0x101.
    for (const QString& name : list.split(QLatin1Char(';')))
        for (const auto& r : kRestrictions)
            if (name.trimmed().compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
                bits |= r.bit;
    return bits;
}

QByteArray Q47BuildUser(const CW32DatabaseTable& u, int row) {
    QByteArray rec(REC_USER, '\0');
    const QString id = u.GetValue(row, "ID");
    const QString name = u.GetValue(row, "Name");
    Q47Put32(rec, 0, U32(u, row, "UID"));
    PutColumn(rec, 4, u, row, "ID", 5);
    // An empty Name is sent as the ID instead, and a cut note still names the Name field.
    PutColumn(rec, 10, u, row, "Name", 20, name.isEmpty() ? id : name);
    Q47Put32(rec, 31, quint32(u.GetNumber(row, "Password")));
    Q47Put32(rec, 39, Q47RestrictionBits(u.GetValue(row, "Restrictions")));
    return rec;
}

void Q47KeepUserBytes(QByteArray& user, const QByteArray& kept) {
    // These are the bytes that Q47BuildUser leaves zero, between the password at 31 and the
    // restrictions at 39 and after them. Copying them keeps their values from the kept record.
    for (int i : {35, 36, 37, 38, 43, 44, 45, 46, 47, 48})
        Q47Put8(user, i, Q47Get8(kept, i));
}

QString Q47UserId(const QByteArray& user) {
    return Q47GetText(user, 4, 5);
}

QByteArray Q47BuildWorkList(const CW32DatabaseTable& w, int row) {
    QByteArray rec(REC_WORKLIST, '\0');
    const qint64 key =
        qint64(w.GetNumber(row, "Priority")) * w.GetRecordCount() + row + 1 - 1000000;
    Q47Put32(rec, 0, quint32(qint32(key)));
    Q47Put32(rec, 8, U32(w, row, "Protocol"));
    Q47Put32(rec, 12, U32(w, row, "User"));
    PutColumn(rec, 21, w, row, "PatientID", 20);
    PutColumn(rec, 42, w, row, "SampleID", 16);
    PutColumn(rec, 90, w, row, "Notes", 20);
    Q47Put64(rec, 119, w.GetNumber(row, "UID"));
    return rec;
}
