#pragma once
// pq47ctl's answers to the database's questions: the preselected button (Cancel / No), or with
// --yes OK / Yes. Either way the question and the answer taken are printed, with how to go on.
#include "platform/W32Prompt.h"

class CCtlPrompt : public CW32TerminalPrompt {
public:
    void SetYes(bool yes) { m_bYes = yes; }
    W32Answer Ask(const W32PromptRequest& request) override;

private:
    bool m_bYes = false;
};
