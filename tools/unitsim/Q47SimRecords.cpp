/*
 * Converts between JSON descriptions and the Unit's fixed-size records, placing each field at a
 * fixed byte offset with the Get/Put helpers. Each Build function first accepts a "hex" string of
 * exactly the record size as the whole record. Otherwise it starts from zeros and writes every
 * field from JSON; a missing key gives 0 or the stated default. Decode functions read the same
 * offsets and always include the full hex dump, so passing a decoded object back rebuilds the
 * record byte for byte. Text is read and written as Latin-1.
 */
#include "Q47SimRecords.h"

#include "Q47SimFrame.h"
#include "Q47SimUnit.h"

#include <QHostAddress>
#include <QJsonValue>

namespace Q47Sim {

// A missing or non-string value gives an empty text.
static QByteArray Text(const QJsonObject& o, const char* pszKey) {
    return o.value(QLatin1String(pszKey)).toString().toLatin1();
}
// Booleans become 1 or 0 and numbers are truncated toward zero (2.9 gives 2); strings and missing
// keys give llDefault.
static qint64 Int(const QJsonObject& o, const char* pszKey, qint64 llDefault = 0) {
    const QJsonValue v = o.value(QLatin1String(pszKey));
    if (v.isBool()) return v.toBool() ? 1 : 0;
    return v.isDouble() ? static_cast<qint64>(v.toDouble()) : llDefault;
}
// A missing or non-number value gives dDefault, narrowed to float.
static float Real(const QJsonObject& o, const char* pszKey, double dDefault = 0) {
    return static_cast<float>(o.value(QLatin1String(pszKey)).toDouble(dDefault));
}

// Upper-case hex with no separators: bytes 0x0a 0xff give "0AFF".
QByteArray HexOf(const QByteArray& bytes) {
    return bytes.toHex().toUpper();
}

QByteArray FromHex(const QJsonValue& value, int nSize) {
    const QByteArray bytes = QByteArray::fromHex(value.toString().toLatin1());
    // A wrong length gives an empty array, which the Build functions take as "no hex" and fall
    // back to the fields.
    return bytes.size() == nSize ? bytes : QByteArray();
}

QString TimeText(const QByteArray& r, int nOffset) {
    // Bytes 14 30 05 03 24 (hour, minute, day, month, year) give "2403051430".
    return QString::asprintf("%02d%02d%02d%02d%02d", GetU8(r, nOffset + 4), GetU8(r, nOffset + 3),
                             GetU8(r, nOffset + 2), GetU8(r, nOffset), GetU8(r, nOffset + 1));
}

void PutTimeText(QByteArray& r, int nOffset, const QString& text) {
    // A text of the wrong length leaves the record unchanged; a pair that is not digits is written
    // as 0.
    if (text.size() != 10) return;
    const int anOrder[5] = {4, 3, 2, 0, 1}; // YY MM DD hh mm into h m D M Y
    for (int i = 0; i < 5; ++i)
        PutU8(r, nOffset + anOrder[i], static_cast<quint8>(text.mid(i * 2, 2).toInt()));
}

QString IPv4Text(const QByteArray& r, int nOffset) {
    return QString::asprintf("%d.%d.%d.%d", GetU8(r, nOffset), GetU8(r, nOffset + 1),
                             GetU8(r, nOffset + 2), GetU8(r, nOffset + 3));
}

void PutIPv4(QByteArray& r, int nOffset, const QString& text) {
    QHostAddress address;
    // Text that does not parse, or is not IPv4, writes 0.0.0.0.
    const quint32 dwAddr =
        address.setAddress(text) && address.protocol() == QHostAddress::IPv4Protocol
            ? address.toIPv4Address()
            : 0;
    for (int i = 0; i < 4; ++i)
        PutU8(r, nOffset + i, static_cast<quint8>(dwAddr >> (24 - 8 * i)));
}

// ---- users ----

QByteArray BuildUser(const QJsonObject& u) {
    // A valid hex dump wins over every other key in the object.
    QByteArray r = FromHex(u.value("hex"), kUserSize);
    if (!r.isEmpty()) return r;
    r = QByteArray(kUserSize, '\0');
    PutU32(r, 0, static_cast<quint32>(Int(u, "uid")));
    PutText(r, 4, 6, Text(u, "id"));
    PutText(r, 10, 21, Text(u, "name"));
    PutU32(r, 31, static_cast<quint32>(Int(u, "pin")));
    PutU32(r, 35, static_cast<quint32>(Int(u, "kept35")));
    PutU32(r, 39, static_cast<quint32>(Int(u, "restrictions")));
    PutU32(r, 43, static_cast<quint32>(Int(u, "kept43")));
    PutU8(r, 47, static_cast<quint8>(Int(u, "kept47")));
    PutU8(r, 48, static_cast<quint8>(Int(u, "kept48")));
    return r;
}

QJsonObject DecodeUser(const QByteArray& r) {
    // pin is reported as a signed 32-bit value (0xFFFFFFFF shows as -1); the other 32-bit fields
    // are widened so they stay non-negative.
    return {{"hex", QString::fromLatin1(HexOf(r))},
            {"uid", static_cast<qint64>(GetU32(r, 0))},
            {"id", QString::fromLatin1(GetText(r, 4, 6))},
            {"name", QString::fromLatin1(GetText(r, 10, 21))},
            {"pin", static_cast<qint32>(GetU32(r, 31))},
            {"kept35", static_cast<qint64>(GetU32(r, 35))},
            {"restrictions", static_cast<qint64>(GetU32(r, 39))},
            {"kept43", static_cast<qint64>(GetU32(r, 43))},
            {"kept47", GetU8(r, 47)},
            {"kept48", GetU8(r, 48)}};
}

// ---- protocols ----

static void PutBands(QByteArray& r, int nOffset, const QJsonArray& bands) {
    // Each band takes 20 bytes: limit float at +0, 13-byte name at +4, colour at +17, status at
    // +18; byte +19 is left as it is.
    for (int i = 0; i < bands.size(); ++i) {
        const QJsonObject b = bands[i].toObject();
        const int nAt = nOffset + 20 * i;
        PutFloat(r, nAt, Real(b, "limit"));
        PutText(r, nAt + 4, 13, Text(b, "name"));
        PutU8(r, nAt + 17, static_cast<quint8>(Int(b, "colour")));
        PutU8(r, nAt + 18, static_cast<quint8>(Int(b, "status")));
    }
}

static QJsonArray GetBands(const QByteArray& r, int nOffset, int nCount) {
    QJsonArray bands;
    // Stops before a band would run past offset 527. From 328 that leaves room for (527 - 328) /
    // 20 = 9 bands in all, shared by the result and percent lists.
    for (int i = 0; i < nCount && nOffset + 20 * (i + 1) <= 527; ++i) {
        const int nAt = nOffset + 20 * i;
        bands.append(QJsonObject{{"limit", GetFloat(r, nAt)},
                                 {"name", QString::fromLatin1(GetText(r, nAt + 4, 13))},
                                 {"colour", GetU8(r, nAt + 17)},
                                 {"status", GetU8(r, nAt + 18)}});
    }
    return bands;
}

QByteArray BuildProtocol(const QJsonObject& p) {
    QByteArray r = FromHex(p.value("hex"), kProtocolSize);
    if (!r.isEmpty()) return r;
    r = QByteArray(kProtocolSize, '\0');
    PutU32(r, 0, static_cast<quint32>(Int(p, "uid")));
    // active defaults to 1, as do twindow and scaler below; the defaults apply only when the key
    // is missing or not a number.
    PutU8(r, 4, static_cast<quint8>(Int(p, "active", 1)));
    PutText(r, 12, 13, Text(p, "name"));
    PutText(r, 25, 41, Text(p, "description"));
    PutU8(r, 76, static_cast<quint8>(Int(p, "method")));
    PutU8(r, 77, static_cast<quint8>(Int(p, "repeat")));
    PutText(r, 78, 21, Text(p, "assay"));
    const QJsonArray points = p.value("points").toArray();
    // At most 10 points are stored, 13 bytes apart, each an x at +0 and a float y at +4; the count
    // byte is clamped to 10 as well.
    PutU8(r, 100, static_cast<quint8>(qMin<qsizetype>(points.size(), 10)));
    for (int i = 0; i < points.size() && i < 10; ++i) {
        const QJsonObject pt = points[i].toObject();
        PutU32(r, 101 + 13 * i, static_cast<quint32>(Int(pt, "x")));
        PutFloat(r, 105 + 13 * i, Real(pt, "y"));
    }
    PutU8(r, 231, static_cast<quint8>(Int(p, "dataFit")));
    PutFloat(r, 252, Real(p, "scaler", 1.0));
    PutU8(r, 256, static_cast<quint8>(Int(p, "type")));
    PutU8(r, 257, static_cast<quint8>(Int(p, "graph")));
    PutU8(r, 258, static_cast<quint8>(Int(p, "preZero")));
    PutU16(r, 259, static_cast<quint16>(Int(p, "tmin")));
    PutU16(r, 261, static_cast<quint16>(Int(p, "tmax")));
    PutU16(r, 263, static_cast<quint16>(Int(p, "twindow", 1)));
    PutU16(r, 265, static_cast<quint16>(Int(p, "threshold")));
    PutU8(r, 267, static_cast<quint8>(Int(p, "fastData")));
    PutU8(r, 268, static_cast<quint8>(Int(p, "kinetic")));
    PutFloat(r, 307, Real(p, "lowerLimit"));
    PutFloat(r, 311, Real(p, "upperLimit"));
    PutU8(r, 315, static_cast<quint8>(Int(p, "dps")));
    PutText(r, 316, 8, Text(p, "units"));
    PutU8(r, 324, static_cast<quint8>(Int(p, "lockStatus")));
    const QJsonArray result = p.value("resultBands").toArray();
    const QJsonArray percent = p.value("percentBands").toArray();
    PutU8(r, 325, static_cast<quint8>(result.size()));
    PutU8(r, 326, static_cast<quint8>(percent.size()));
    PutBands(r, 328, result);
    // The percent bands follow directly after the result bands, so their offset depends on how
    // many result bands there are.
    PutBands(r, 328 + 20 * static_cast<int>(result.size()), percent);
    PutU8(r, 527, static_cast<quint8>(Int(p, "relative")));
    PutText(r, 568, 17, Text(p, "barcode"));
    return r;
}

QJsonObject DecodeProtocol(const QByteArray& r) {
    QJsonArray points;
    // Reads as many points as the count byte says, but never more than 10.
    for (int i = 0; i < GetU8(r, 100) && i < 10; ++i)
        points.append(QJsonObject{{"x", static_cast<qint32>(GetU32(r, 101 + 13 * i))},
                                  {"y", GetFloat(r, 105 + 13 * i)}});
    const int nResult = GetU8(r, 325);
    return {{"hex", QString::fromLatin1(HexOf(r))},
            {"uid", static_cast<qint64>(GetU32(r, 0))},
            {"active", GetU8(r, 4)},
            {"name", QString::fromLatin1(GetText(r, 12, 13))},
            {"description", QString::fromLatin1(GetText(r, 25, 41))},
            {"method", GetU8(r, 76)},
            {"repeat", GetU8(r, 77)},
            {"assay", QString::fromLatin1(GetText(r, 78, 21))},
            {"points", points},
            {"dataFit", GetU8(r, 231)},
            {"scaler", GetFloat(r, 252)},
            {"type", GetU8(r, 256)},
            {"graph", GetU8(r, 257)},
            {"preZero", GetU8(r, 258)},
            {"tmin", GetU16(r, 259)},
            {"tmax", GetU16(r, 261)},
            {"twindow", GetU16(r, 263)},
            {"threshold", GetU16(r, 265)},
            {"fastData", GetU8(r, 267)},
            {"kinetic", GetU8(r, 268)},
            {"lowerLimit", GetFloat(r, 307)},
            {"upperLimit", GetFloat(r, 311)},
            {"dps", GetU8(r, 315)},
            {"units", QString::fromLatin1(GetText(r, 316, 8))},
            {"lockStatus", GetU8(r, 324)},
            {"resultBands", GetBands(r, 328, nResult)},
            {"percentBands", GetBands(r, 328 + 20 * nResult, GetU8(r, 326))},
            {"relative", GetU8(r, 527)},
            {"barcode", QString::fromLatin1(GetText(r, 568, 17))}};
}

// ---- results ----

QVector<QByteArray> BuildResult(const QJsonObject& o) {
    QByteArray r = FromHex(o.value("hex"), kResultSize);
    // A record given as hex comes back alone, without continuations, even if "readings" is also
    // present.
    if (!r.isEmpty()) return {r};
    r = QByteArray(kResultSize, '\0');
    const qint32 nNumber = static_cast<qint32>(Int(o, "number"));
    const QJsonArray readings = o.value("readings").toArray();
    PutU32(r, 0, static_cast<quint32>(nNumber));
    PutU8(r, 4, static_cast<quint8>(Int(o, "sampleType")));
    // kineticCount defaults to the number of readings given.
    PutU16(r, 5, static_cast<quint16>(Int(o, "kineticCount", readings.size())));
    PutU8(r, 7, static_cast<quint8>(Int(o, "repeat")));
    PutU32(r, 8, static_cast<quint32>(Int(o, "protocol")));
    PutU32(r, 12, static_cast<quint32>(Int(o, "user")));
    PutTimeText(r, 16, o.value("time").toString());
    PutText(r, 21, 21, Text(o, "patientId"));
    PutText(r, 42, 17, Text(o, "sampleId"));
    PutFloat(r, 59, Real(o, "tubeReading"));
    PutFloat(r, 63, Real(o, "percentage"));
    PutFloat(r, 67, Real(o, "result"));
    PutU8(r, 71, static_cast<quint8>(Int(o, "resultDecimals")));
    PutText(r, 72, 8, Text(o, "units"));
    PutU8(r, 80, static_cast<quint8>(Int(o, "band")));
    PutFloat(r, 81, Real(o, "lowerLimit"));
    PutFloat(r, 85, Real(o, "upperLimit"));
    PutU8(r, 89, static_cast<quint8>(Int(o, "status")));
    PutText(r, 90, 21, Text(o, "notes"));
    PutU32(r, 111, static_cast<quint32>(Int(o, "location")));
    PutI64(r, 119, Int(o, "worklist"));
    QVector<QByteArray> records{r};
    // Packs the readings kReadingsPerContinuation to a record. Continuation j is numbered number +
    // 1 + j (result 40 gives 41, 42, ...) and its type byte is kKineticBase + j. With no readings
    // only the main record is returned.
    for (int nDone = 0, j = 0; nDone < readings.size(); ++j) {
        QByteArray c(kResultSize, '\0');
        PutU32(c, 0, static_cast<quint32>(nNumber) + static_cast<quint32>(j) + 1);
        PutU8(c, 4, static_cast<quint8>(kKineticBase + j));
        for (int k = 0; k < kReadingsPerContinuation && nDone < readings.size(); ++k, ++nDone)
            PutFloat(c, 5 + 4 * k, static_cast<float>(readings[nDone].toDouble()));
        records.append(c);
    }
    return records;
}

QJsonObject DecodeResult(const QByteArray& r) {
    return {{"hex", QString::fromLatin1(HexOf(r))},
            {"number", static_cast<qint32>(GetU32(r, 0))},
            {"sampleType", GetU8(r, 4)},
            {"kineticCount", GetU16(r, 5)},
            {"repeat", GetU8(r, 7)},
            {"protocol", static_cast<qint64>(GetU32(r, 8))},
            {"user", static_cast<qint64>(GetU32(r, 12))},
            {"time", TimeText(r, 16)},
            {"patientId", QString::fromLatin1(GetText(r, 21, 21))},
            {"sampleId", QString::fromLatin1(GetText(r, 42, 17))},
            {"tubeReading", GetFloat(r, 59)},
            {"percentage", GetFloat(r, 63)},
            {"result", GetFloat(r, 67)},
            {"resultDecimals", GetU8(r, 71)},
            {"units", QString::fromLatin1(GetText(r, 72, 8))},
            {"band", GetU8(r, 80)},
            {"lowerLimit", GetFloat(r, 81)},
            {"upperLimit", GetFloat(r, 85)},
            {"status", GetU8(r, 89)},
            {"notes", QString::fromLatin1(GetText(r, 90, 21))},
            {"location", static_cast<qint64>(GetU32(r, 111))},
            {"worklist", GetI64(r, 119)}};
}

QJsonObject DecodeContinuation(const QByteArray& r, int nReadings) {
    QJsonArray readings;
    // The caller supplies the count; at most one record's worth is read.
    for (int k = 0; k < nReadings && k < kReadingsPerContinuation; ++k)
        readings.append(GetFloat(r, 5 + 4 * k));
    return {{"hex", QString::fromLatin1(HexOf(r))},
            {"number", static_cast<qint32>(GetU32(r, 0))},
            {"sampleType", GetU8(r, 4)},
            {"continuation", GetU8(r, 4) - kKineticBase},
            {"readings", readings}};
}

// ---- work list ----

QByteArray BuildWorklist(const QJsonObject& o) {
    // Uses the same offsets as the result record for protocol, user, patientId, sampleId, notes
    // and the 64-bit value at 119.
    QByteArray r = FromHex(o.value("hex"), kWorklistSize);
    if (!r.isEmpty()) return r;
    r = QByteArray(kWorklistSize, '\0');
    PutU32(r, 0, static_cast<quint32>(Int(o, "order")));
    PutU32(r, 8, static_cast<quint32>(Int(o, "protocol")));
    PutU32(r, 12, static_cast<quint32>(Int(o, "user")));
    PutText(r, 21, 21, Text(o, "patientId"));
    PutText(r, 42, 17, Text(o, "sampleId"));
    PutText(r, 90, 21, Text(o, "notes"));
    PutI64(r, 119, Int(o, "uid"));
    return r;
}

QJsonObject DecodeWorklist(const QByteArray& r) {
    return {{"hex", QString::fromLatin1(HexOf(r))},
            {"order", static_cast<qint32>(GetU32(r, 0))},
            {"protocol", static_cast<qint64>(GetU32(r, 8))},
            {"user", static_cast<qint64>(GetU32(r, 12))},
            {"patientId", QString::fromLatin1(GetText(r, 21, 21))},
            {"sampleId", QString::fromLatin1(GetText(r, 42, 17))},
            {"notes", QString::fromLatin1(GetText(r, 90, 21))},
            {"uid", GetI64(r, 119)}};
}

// ---- identity, settings, Wi-Fi ----

QJsonObject DecodeIdentity(const QByteArray& r) {
    // Decode only; there is no matching Build function.
    return {{"hex", QString::fromLatin1(HexOf(r))},
            {"serial", static_cast<qint64>(GetU32(r, 3))},
            {"oem", GetU8(r, 15)}};
}

QJsonObject DecodeSettings(const QByteArray& r) {
    return {{"hex", QString::fromLatin1(HexOf(r))},
            {"name", QString::fromLatin1(GetText(r, 1, 31))},
            {"connectivity", GetU8(r, 52)},
            {"login", GetU8(r, 54)},
            {"timeout", GetU8(r, 55)}};
}

void ApplyWifi(QByteArray& c, const QJsonObject& w) {
    // Only keys that are present are written; the rest of the config keeps its bytes, unlike the
    // Build functions, which start from zeros.
    if (w.contains("ip")) PutIPv4(c, 93, w.value("ip").toString());
    if (w.contains("mask")) PutIPv4(c, 97, w.value("mask").toString());
    if (w.contains("gateway")) PutIPv4(c, 101, w.value("gateway").toString());
    if (w.contains("value106")) PutU32(c, 106, static_cast<quint32>(Int(w, "value106")));
    if (w.contains("ssid")) PutText(c, 110, 33, Text(w, "ssid"));
}

QJsonObject DecodeWifi(const QByteArray& c) {
    // The password is in the hex dump only; the decoded view does not repeat it.
    return {{"hex", QString::fromLatin1(HexOf(c))},
            {"ip", IPv4Text(c, 93)},
            {"mask", IPv4Text(c, 97)},
            {"gateway", IPv4Text(c, 101)},
            {"value106", static_cast<qint64>(GetU32(c, 106))},
            {"ssid", QString::fromLatin1(GetText(c, 110, 33))},
            {"passwordLength", static_cast<int>(GetText(c, 143, 33).size())}};
}

} // namespace Q47Sim
