#pragma once
// The Unit side of a software update, over the protocol of an open USB Unit: the images the
// program carries, the main processor through its boot loader (on the link's serial port), the
// reader processor and the Wi-Fi module through the Unit, and the reader's configuration written
// back. The stages around it, and what they keep in the database, are the synchronisation's.
#include "unit/protocol/Q47Comms.h"

#include <QByteArray>
#include <QString>

class UnitUpdate {
public:
    explicit UnitUpdate(CQ47Comms& protocol);

    // Every image present and whole; otherwise what is missing.
    QString LoadImages();
    // False with the reason in why.
    bool ProgramMainProcessor(QString& why);
    bool ProgramReader();
    bool ProgramWifiModule();
    // Writes the configuration back, then reads the Unit's versions again.
    bool RestoreReaderConfig(const quint32 (&words)[kQ47ReaderConfigWords], SQ47Versions& versions);

private:
    CQ47Comms& m_protocol;
    QString m_strMain;
    QByteArray m_reader;
    QByteArray m_wifi;
};
