/*
 * Logs each message and save request and answers without asking, installed as the prompt from
 * construction to destruction.
 */
#include "app/gui/UnattendedPrompt.h"

CUnattendedPrompt::CUnattendedPrompt(const CUnattendedLog& log) : m_log(log) {
    CW32Prompt::Install(this);
}

CUnattendedPrompt::~CUnattendedPrompt() {
    CW32Prompt::Install(nullptr);
}

W32Answer CUnattendedPrompt::Ask(const W32PromptRequest& request) {
    m_log.Write(request.text);
    return request.preselected;
}

QString CUnattendedPrompt::AskSaveFileName(const W32FileRequest& request) {
    m_log.Write(QStringLiteral("%1 (%2): cancelled").arg(request.title, request.proposed));
    return {};
}
