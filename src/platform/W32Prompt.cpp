#include "platform/W32Prompt.h"

#include "platform/AppValues.h"

#include <cstdio>

namespace {
CW32TerminalPrompt g_terminal;
CW32Prompt* g_current = nullptr;
} // namespace

CW32Prompt& CW32Prompt::Current() {
    return g_current ? *g_current : g_terminal;
}

void CW32Prompt::Install(CW32Prompt* prompt) {
    g_current = prompt;
}

void W32Message(const QString& text, W32Icon icon) {
    CW32Prompt::Current().Ask({text, W32Buttons::Ok, W32Answer::Ok, icon});
}

W32Answer W32Question(const QString& text, W32Buttons buttons, W32Answer preselected,
                      W32Icon icon) {
    return CW32Prompt::Current().Ask({text, buttons, preselected, icon});
}

W32Answer CW32TerminalPrompt::Ask(const W32PromptRequest& request) {
    const QByteArray caption = CAppValues::Get().m_strAppName.toLocal8Bit();
    std::fprintf(stderr, "%s: %s\n", caption.constData(), request.text.toLocal8Bit().constData());
    std::fflush(stderr);
    return request.preselected;
}

W32Answer CW32ScriptedPrompt::Ask(const W32PromptRequest& request) {
    m_asked.append(request);
    return m_answers.isEmpty() ? request.preselected : m_answers.takeFirst();
}

bool CW32ScriptedPrompt::IsKeyDown(W32Key key) const {
    return m_keys[static_cast<int>(key)];
}

void CW32ScriptedPrompt::SetKeyDown(W32Key key, bool down) {
    m_keys[static_cast<int>(key)] = down;
}
