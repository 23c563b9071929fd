#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The simulator's start-up: the command line and the scenario file, reduced to one JSON
// description per Unit (the same keys as a scenario file's "units" entries).
struct SQ47SimConfig {
    QString m_strStateOut;
    QString m_strUsbDir;
    QVector<QJsonObject> m_units;
};

namespace Q47Sim {
// Returns false with a message on bad input; *pbHelp is set when --help was asked.
bool ParseCommandLine(const QStringList& args, SQ47SimConfig* pConfig, bool* pbHelp,
                      QString* pstrError);
QString HelpText();
QString DefaultUsbDir();
} // namespace Q47Sim
