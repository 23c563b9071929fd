#pragma once
// The prompt of an unattended run (/sync): nobody is at the screen, so every message goes to
// the run's log (standard error and a log file in the data folder), and every question takes
// its preselected answer. Installed for its lifetime.
#include "app/gui/UnattendedLog.h"
#include "platform/W32Prompt.h"

#include <QString>

class CUnattendedPrompt : public CW32Prompt {
public:
    explicit CUnattendedPrompt(const CUnattendedLog& log);
    ~CUnattendedPrompt() override;
    CUnattendedPrompt(const CUnattendedPrompt&) = delete;
    CUnattendedPrompt& operator=(const CUnattendedPrompt&) = delete;

    W32Answer Ask(const W32PromptRequest& request) override;
    QString AskSaveFileName(const W32FileRequest& request) override;

private:
    const CUnattendedLog& m_log;
};
