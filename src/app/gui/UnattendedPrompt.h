#pragma once
// The prompt of an unattended run (/sync): nobody is at the screen, so every message goes to
// standard error and to a log file in the data folder, and every question takes its
// preselected answer. Installed for its lifetime.
#include "platform/W32Prompt.h"

#include <QString>

class CUnattendedPrompt : public CW32Prompt {
public:
    explicit CUnattendedPrompt(const QString& dataDir);
    ~CUnattendedPrompt() override;
    CUnattendedPrompt(const CUnattendedPrompt&) = delete;
    CUnattendedPrompt& operator=(const CUnattendedPrompt&) = delete;

    W32Answer Ask(const W32PromptRequest& request) override;
    static QString LogName() { return QStringLiteral("Sync.log"); }

private:
    QString m_strLog;
    CW32TerminalPrompt m_terminal;
};
