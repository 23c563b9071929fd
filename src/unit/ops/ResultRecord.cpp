// Test-result and kinetic continuation records into Results row fields.
#include "db/W32DatabaseTable.h"
#include "unit/ops/UnitRecords.h"

#include <cstring>

namespace {
// Decimals as a Unit byte; a corrupt byte must not make a page-long text.
int Decimals(int n) {
    // A byte of 200 gives 10 decimals, and a negative count gives 0.
    return qBound(0, n, 10);
}

QString Fixed(double value, int decimals) {
    // Width 1 and the bounded precision: 3.14159 with 2 decimals gives "3.14".
    return QString::asprintf("%1.*f", Decimals(decimals), value);
}

// Protocol record fields the upload reads back.
enum {
    P_NAME = 12,
    P_TYPE = 256,
    P_TWINDOW = 263,
    P_FASTDATA = 267,
    P_DPS = 315,
    P_UNITS = 316,
    P_RBANDS = 325,
    P_CBANDS = 326,
    P_BANDS = 328,
    BAND_SIZE = 20,
    BAND_NAME = 4,
};

// Band entries lie BAND_SIZE bytes apart from P_BANDS, with the name BAND_NAME bytes in, so band
// 2's name starts at 328 + 40 + 4 = 372. A band past the protocol's own count, or a name whose 12
// characters and terminator would run past the record, gives empty text.
QString BandName(const QByteArray& protocol, int band) {
    const int count = Q47Get8(protocol, P_RBANDS) + Q47Get8(protocol, P_CBANDS);
    const int offset = P_BANDS + band * BAND_SIZE + BAND_NAME;
    if (band >= count || offset + 13 > protocol.size()) return {};
    return Q47GetText(protocol, offset, 12);
}
} // namespace

// Only a record of exactly REC_RESULT bytes is taken; any other size returns false and leaves the
// fields as they were. The byte after each text field, and bytes 115 to 118, are not read.
bool CQ47ResultRecord::Decode(const QByteArray& r) {
    if (r.size() != REC_RESULT) return false;
    m_nNumber = qint32(Q47Get32(r, 0));
    m_byType = Q47Get8(r, 4);
    m_wKinetic = Q47Get16(r, 5);
    m_byRepeat = Q47Get8(r, 7);
    m_dwProtocol = Q47Get32(r, 8);
    m_dwUser = Q47Get32(r, 12);
    for (int i = 0; i < 5; ++i)
        m_time[i] = Q47Get8(r, 16 + i);
    m_strPatient = Q47GetText(r, 21, 20);
    m_strSample = Q47GetText(r, 42, 16);
    m_fTube = Q47GetFloat(r, 59);
    m_fPercent = Q47GetFloat(r, 63);
    m_fResult = Q47GetFloat(r, 67);
    m_byDecimals = Q47Get8(r, 71);
    m_strUnits = Q47GetText(r, 72, 7);
    m_byBand = Q47Get8(r, 80);
    m_fLower = Q47GetFloat(r, 81);
    m_fUpper = Q47GetFloat(r, 85);
    m_byStatus = Q47Get8(r, 89);
    m_strNotes = Q47GetText(r, 90, 20);
    m_dwLocation = Q47Get32(r, 111);
    // The work-list number is two little-endian words, with the low half at 119 and the high half
    // at 123.
    m_llWorkList = qint64(quint64(Q47Get32(r, 119)) | quint64(Q47Get32(r, 123)) << 32);
    return true;
}

// Readings are four bytes apiece from byte 5. They are taken until the record's KINETIC_PER_RECORD
// are used or `readings` reaches `wanted`: with 8 held and 10 wanted, only the first 2 are taken,
// so the last record of a series adds only what is still missing.
void Q47TakeKinetic(const QByteArray& record, QList<float>& readings, int wanted) {
    for (int i = 0; i < KINETIC_PER_RECORD && readings.size() < wanted; ++i)
        readings.append(Q47GetFloat(record, 5 + 4 * i));
}

void Q47FillResultRow(CW32DatabaseTable& t, int row, const CQ47ResultRecord& r,
                      const CQ47ResultContext& c) {
    static const char kTypes[] = "SC1234567";
    // Without a protocol, the lookups below read a zero-filled record of the same size. This gives
    // zero decimals and empty units text without a null check at each lookup.
    const QByteArray empty(REC_PROTOCOL, '\0');
    const QByteArray& protocol = c.m_pProtocol ? *c.m_pProtocol : empty;
    const int dps = Q47Get8(protocol, P_DPS);

    // The ID is the serial, a dash and the number padded to six digits: serial "000123" with
    // number 45 gives "000123-000045".
    t.SetValue(row, "ResultID",
               QString::asprintf("%s-%06d", qPrintable(c.m_strSerial), r.m_nNumber));
    t.SetValue(row, "UnitID", c.m_strSerial);
    t.SetValue(row, "TimeDate", Q47StoredTime(r.m_time));
    if (c.m_pUser) t.SetValue(row, "UserID", Q47GetText(*c.m_pUser, 4, 5));
    // Site and Location are filled only for a nonzero location that the Locations table still
    // holds; Site also needs the Sites table.
    if (r.m_dwLocation && c.m_pLocations) {
        const int loc = c.m_pLocations->FindRecordByNumber("UID", int(r.m_dwLocation));
        if (loc >= 0) {
            const int site = c.m_pLocations->GetNumber(loc, "Site");
            if (c.m_pSites) t.SetValue(row, "Site", c.m_pSites->ReferenceText(site, QString()));
            t.SetValue(row, "Location", c.m_pLocations->GetValue(loc, "Name"));
        }
    }
    t.SetValue(row, "PatientID", r.m_strPatient);
    t.SetValue(row, "SampleID", r.m_strSample);
    // Types 0 to 8 each pick one character of kTypes (type 1 gives "C"); any type above 8 is shown
    // as "*".
    t.SetValue(row, "SampleType",
               r.m_byType <= 8 ? QString(QLatin1Char(kTypes[r.m_byType])) : QStringLiteral("*"));
    t.SetValue(row, "Repeat", QString::number(r.m_byRepeat));
    if (c.m_pProtocol) {
        t.SetValue(row, "Protocol", Q47GetText(protocol, P_NAME, 12));
        t.SetValue(row, "Type", QString::number(Q47Get8(protocol, P_TYPE)));
        const QString band = BandName(protocol, r.m_byBand);
        // The Band field is set only when the result's band is one the protocol defines; otherwise
        // the field keeps whatever the row held.
        if (r.m_byBand < Q47Get8(protocol, P_RBANDS) + Q47Get8(protocol, P_CBANDS))
            t.SetValue(row, "Band", band);
    }
    // The tube reading follows the protocol's decimals, while the result and both limits use the
    // decimals stored in the result record itself.
    t.SetValue(row, "TubeReading", Fixed(r.m_fTube, dps));
    t.SetValue(row, "TubeUnits", Q47GetText(protocol, P_UNITS, 7));
    t.SetValue(row, "Percentage", Fixed(r.m_fPercent, 1));
    t.SetValue(row, "Result", Fixed(r.m_fResult, r.m_byDecimals));
    t.SetValue(row, "Units", r.m_strUnits);
    t.SetValue(row, "Status", QString::number(r.m_byStatus));
    t.SetValue(row, "LLimit", Fixed(r.m_fLower, r.m_byDecimals));
    t.SetValue(row, "ULimit", Fixed(r.m_fUpper, r.m_byDecimals));
    t.SetValue(row, "Notes", r.m_strNotes);
}

// KineticRate is the protocol's time window, read in hundredths when its fast-data byte is set: a
// window of 1500 gives "15.0" then and "1500.0" otherwise. The readings are joined with ';', each
// shown to the protocol's decimals; with no readings, KineticData is empty.
void Q47FillKinetic(CW32DatabaseTable& t, int row, const QList<float>& readings,
                    const QByteArray* protocol) {
    const QByteArray empty(REC_PROTOCOL, '\0');
    const QByteArray& p = protocol ? *protocol : empty;
    const int dps = Q47Get8(p, P_DPS);
    const double scale = Q47Get8(p, P_FASTDATA) ? 0.01 : 1.0;
    t.SetValue(row, "KineticRate", QString::asprintf("%3.1f", Q47Get16(p, P_TWINDOW) * scale));
    QStringList parts;
    parts.reserve(readings.size());
    for (float reading : readings)
        parts.append(Fixed(reading, dps));
    t.SetValue(row, "KineticData", parts.join(QLatin1Char(';')));
}
