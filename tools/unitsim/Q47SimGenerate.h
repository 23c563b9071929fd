#pragma once
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>

// Realistic contents for a Unit that has been in use: users, protocols with result bands, and
// stored test results (some kinetic) that refer to them.
class CQ47SimGenerator {
public:
    CQ47SimGenerator(quint32 dwSeed, const QDateTime& now) : m_random(dwSeed), m_now(now) {}

    QJsonArray Users(int nCount);
    QJsonArray Protocols(int nCount, bool bWithKinetic);
    // Results numbered from nFirst on; the first nKinetic of every stride carry readings.
    QJsonArray Results(int nCount, int nKinetic, qint32 nFirst, const QJsonArray& users,
                       const QJsonArray& protocols);

private:
    QJsonObject Result(qint32 nNumber, bool bKinetic, const QJsonObject& user,
                       const QJsonObject& protocol);
    QJsonArray Readings(int nCount, double dEnd);
    double Rlu();
    int Pick(int nCount) { return nCount > 0 ? static_cast<int>(m_random.bounded(nCount)) : 0; }

    QRandomGenerator m_random;
    QDateTime m_now;
};
