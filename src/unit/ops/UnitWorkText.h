#pragma once
// How work done on a Unit reads in the audit trail: its software levels, and what a list sent.
#include "unit/protocol/Q47Comms.h"

#include <QString>

// "main 1.05 (checksum 0012ABCD), reader 1.02 (checksum 00FF0001)".
inline QString Q47VersionsText(const SQ47Versions& v) {
    const auto level = [](quint32 hundredths) {
        return QStringLiteral("%1.%2")
            .arg(hundredths / 100)
            .arg(hundredths % 100, 2, 10, QChar('0'));
    };
    const auto sum = [](quint32 checksum) {
        return QStringLiteral("%1").arg(checksum, 8, 16, QChar('0')).toUpper();
    };
    return QStringLiteral("main %1 (checksum %2), reader %3 (checksum %4)")
        .arg(level(v.m_wFirmware), sum(v.m_dwFirmwareChecksum), level(v.m_dwReaderVersion),
             sum(v.m_dwReaderChecksum));
}

// "3 records sent", and why the list stopped when it did.
inline QString Q47SentText(qsizetype records, const QString& stopped = {}) {
    const QString sent = QStringLiteral("%1 records sent").arg(records);
    return stopped.isEmpty() ? sent : QStringLiteral("%1; stopped: %2").arg(sent, stopped);
}
