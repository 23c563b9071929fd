/*
 * Produces seeded random contents for a simulated Unit: users, protocols with three result bands,
 * and results that refer back to them by uid. Results picks a user and a protocol for each result,
 * and Result places the simulated reading in a band. Kinetic results always use the last protocol,
 * which Protocols makes kinetic when asked. Every random choice comes from m_random, so the same
 * seed and time give the same data.
 */
#include "Q47SimGenerate.h"

#include <QJsonObject>
#include <cmath>

namespace {
const char* const s_apszNames[] = {"Anna Berg",   "Tom Walsh",   "Priya Nair",  "Jon Eriksen",
                                   "Maria Lopez", "Chen Wei",    "Sam Okafor",  "Lena Fischer",
                                   "Omar Haddad", "Kate Morgan", "Ivan Petrov", "Aiko Tanaka"};
const char* const s_apszSites[] = {"Kitchen bench", "Slicer",   "Fridge door", "Sink tap",
                                   "Cutting board", "Conveyor", "Mixer bowl",  "Drain cover"};

struct SProtocolKind {
    const char* m_pszName;
    const char* m_pszDescription;
    const char* m_pszAssay;
    double m_dPass;
    double m_dFail;
};
const SProtocolKind s_aKinds[] = {
    {"ATP Surface", "Surface hygiene swab, ATP", "UltraSnap ATP", 150, 300},
    {"ATP Water", "Rinse water ATP", "AquaSnap Total", 50, 100},
    {"Allergen", "Protein residue check", "AllerSnap", 100, 250},
    {"CIP Rinse", "Clean-in-place final rinse", "AquaSnap Free", 20, 60},
    {"Kinetic ALP", "Pasteurisation ALP kinetic", "ZymoSnap ALP", 350, 500},
};
} // namespace

QJsonArray CQ47SimGenerator::Users(int nCount) {
    QJsonArray users;
    // At most 50 users. Names cycle through the table, and the id is the name's first letter
    // followed by i + 1 in two digits. PINs run from 1000 to 9999, and only the first user has no
    // restrictions.
    for (int i = 0; i < nCount && i < 50; ++i) {
        const QString strName = QString::fromLatin1(s_apszNames[i % 12]);
        const QString strId =
            QStringLiteral("%1%2").arg(strName.left(1)).arg(i + 1, 2, 10, QChar('0'));
        users.append(QJsonObject{{"uid", 101 + i},
                                 {"id", strId},
                                 {"name", strName},
                                 {"pin", 1000 + Pick(9000)},
                                 {"restrictions", i == 0 ? 0 : 0x100 | 0x400},
                                 {"kept35", Pick(1000)}});
    }
    return users;
}

QJsonArray CQ47SimGenerator::Protocols(int nCount, bool bWithKinetic) {
    QJsonArray protocols;
    // At most 100 protocols. Only the last one is kinetic, and only when bWithKinetic is set. The
    // others cycle through the first four kinds and carry a stride number after the first four, so
    // i = 5 uses the second kind with " 2" after its name.
    for (int i = 0; i < nCount && i < 100; ++i) {
        const bool bKinetic = bWithKinetic && i == nCount - 1;
        const SProtocolKind& kind = s_aKinds[bKinetic ? 4 : i % 4];
        const QString strName = i < 4 || bKinetic
                                    ? QString::fromLatin1(kind.m_pszName)
                                    : QStringLiteral("%1 %2").arg(kind.m_pszName).arg(i / 4 + 1);
        // Limits are checked in order as upper bounds: below the pass limit is band 0, below the
        // caution limit is band 1, and the last band's huge limit catches the rest.
        const QJsonArray bands{
            QJsonObject{{"limit", kind.m_dPass}, {"name", "Pass"}, {"colour", 4}, {"status", 1}},
            QJsonObject{{"limit", kind.m_dFail}, {"name", "Caution"}, {"colour", 5}, {"status", 2}},
            QJsonObject{{"limit", 100000000.0}, {"name", "Fail"}, {"colour", 7}, {"status", 3}}};
        protocols.append(QJsonObject{{"uid", 201 + i},
                                     {"active", 1},
                                     {"name", strName.left(12)},
                                     {"description", kind.m_pszDescription},
                                     {"method", bKinetic ? 2 : 0},
                                     {"repeat", 1},
                                     {"assay", kind.m_pszAssay},
                                     {"points", QJsonArray{QJsonObject{{"x", 0}, {"y", 0.0}},
                                                           QJsonObject{{"x", 1000}, {"y", 10.0}}}},
                                     {"scaler", 1.0},
                                     {"type", bKinetic ? 2 : i % 2},
                                     {"tmin", bKinetic ? 60 : 0},
                                     {"tmax", bKinetic ? 600 : 0},
                                     {"twindow", bKinetic ? 150 : 1},
                                     {"fastData", bKinetic ? 1 : 0},
                                     {"kinetic", bKinetic ? 1 : 0},
                                     {"lowerLimit", kind.m_dPass},
                                     {"upperLimit", 100000000.0},
                                     {"dps", bKinetic ? 1 : 0},
                                     {"units", "RLU"},
                                     {"resultBands", bands},
                                     {"barcode", QStringLiteral("PQ%1").arg(4700 + i)}});
    }
    return protocols;
}

// The product of two uniform draws leans toward 0, so values cluster near e^2.5 (about 12) and
// stay below e^7 (about 1097).
double CQ47SimGenerator::Rlu() {
    // Clean surfaces mostly, with a long tail of dirty ones.
    return std::round(std::exp(2.5 + 4.5 * m_random.generateDouble() * m_random.generateDouble()));
}

QJsonArray CQ47SimGenerator::Readings(int nCount, double dEnd) {
    QJsonArray readings;
    for (int i = 0; i < nCount; ++i) {
        // Rises toward dEnd but reaches only 1 - e^-3, about 95% of it, at the last reading; up to
        // 1.9 of noise is added and the value is rounded to one decimal.
        const double dRamp = dEnd * (1.0 - std::exp(-3.0 * (i + 1) / nCount));
        readings.append(std::round(dRamp * 10.0 + m_random.bounded(20)) / 10.0);
    }
    return readings;
}

QJsonObject CQ47SimGenerator::Result(qint32 nNumber, bool bKinetic, const QJsonObject& user,
                                     const QJsonObject& protocol) {
    const double dTube = Rlu();
    const QJsonArray bands = protocol.value("resultBands").toArray();
    int nBand = 0;
    // Stops at the first band whose limit exceeds the reading, and never goes past the last band:
    // with limits 150 and 300, a reading of 200 lands in band 1.
    while (nBand + 1 < bands.size() && dTube >= bands[nBand].toObject().value("limit").toDouble())
        ++nBand;
    // A moment within the 60 days before m_now, to the second.
    const QDateTime when = m_now.addSecs(-static_cast<qint64>(m_random.bounded(60 * 24 * 3600)));
    QJsonObject result{
        {"number", nNumber},
        {"sampleType", Pick(3) == 0 ? 1 + Pick(8) : 0},
        {"repeat", 1},
        {"protocol", protocol.value("uid")},
        {"user", user.value("uid")},
        {"time", when.toString("yyMMddhhmm")},
        {"patientId", ""},
        {"sampleId", QStringLiteral("S-%1").arg(nNumber, 5, 10, QChar('0'))},
        {"tubeReading", dTube},
        {"percentage", 0.0},
        {"result", dTube},
        {"resultDecimals", 0},
        {"units", "RLU"},
        {"band", nBand},
        {"lowerLimit", protocol.value("lowerLimit")},
        {"upperLimit", protocol.value("upperLimit")},
        {"status", bands.isEmpty() ? 0 : bands[nBand].toObject().value("status").toInt()},
        {"notes", Pick(4) == 0 ? QString::fromLatin1(s_apszSites[Pick(8)]) : QString()},
        {"location", 0},
        {"worklist", 0}};
    // Kinetic results carry 10 to 89 readings.
    if (bKinetic) result.insert("readings", Readings(10 + Pick(80), dTube));
    return result;
}

QJsonArray CQ47SimGenerator::Results(int nCount, int nKinetic, qint32 nFirst,
                                     const QJsonArray& users, const QJsonArray& protocols) {
    QJsonArray results;
    qint32 nNumber = nFirst;
    for (int i = 0; i < nCount; ++i) {
        // Kinetic tests are spread through the run rather than bunched at the start.
        const bool bKinetic =
            nKinetic > 0 && (i * nKinetic) / nCount != ((i + 1) * nKinetic) / nCount;
        const QJsonObject protocol =
            protocols.isEmpty()
                ? QJsonObject{}
                : protocols[bKinetic ? protocols.size() - 1
                                     : Pick(qMax<qsizetype>(1, protocols.size() - 1))]
                      .toObject();
        const QJsonObject user =
            users.isEmpty() ? QJsonObject{} : users[Pick(users.size())].toObject();
        const QJsonObject result = Result(nNumber, bKinetic, user, protocol);
        results.append(result);
        const int nReadings = static_cast<int>(result.value("readings").toArray().size());
        // Each result takes one number, plus one for every 30 readings or part of 30, so 45
        // readings move the next number on by 3.
        nNumber += 1 + (nReadings + 29) / 30;
    }
    return results;
}
