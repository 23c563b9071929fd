/*
 * Gives a new Unit zero-filled records of their fixed sizes and a clock that starts at host time.
 */
#include "Q47SimUnit.h"

#include <QDateTime>

using namespace Q47Sim;

SQ47SimUnit::SQ47SimUnit()
    : m_identity(kIdentitySize, '\0'), m_settings(kSettingsSize, '\0'),
      m_users(kUserSlots, QByteArray(kUserSize, '\0')),
      m_protocols(kProtocolSlots, QByteArray(kProtocolSize, '\0')),
      m_wifiConfig(kWifiConfigSize, '\0') {
    // The base and the moment it was set are both now, so Clock() begins equal to host time.
    m_clockBase = QDateTime::currentDateTime();
    m_llClockSetAtMs = QDateTime::currentMSecsSinceEpoch();
}

QDateTime SQ47SimUnit::Clock() const {
    return m_clockBase.addMSecs(QDateTime::currentMSecsSinceEpoch() - m_llClockSetAtMs);
}
