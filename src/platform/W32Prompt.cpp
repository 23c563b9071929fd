/*
 * Routes messages, questions and Save As requests to the installed prompt, or to a terminal prompt
 * when none is installed. Calls from a worker thread are handed to the main thread and wait there
 * for the answer. One-shot presets are taken by the shorthand functions before any prompt is
 * asked. A chosen save file records its folder for the next Save As.
 */
#include "platform/W32Prompt.h"

#include "platform/AppValues.h"
#include "platform/W32Format.h"
#include "platform/W32MainThread.h"
#include "platform/W32SaveFolder.h"

#include <cstdio>
#include <optional>

namespace {
CW32TerminalPrompt g_terminal;
// Not owned; a null value means the terminal prompt is used.
CW32Prompt* g_current = nullptr;
// Each preset is used up by its first question; setting it again before then replaces it.
std::optional<W32Answer> g_nextAnswer;
std::optional<QString> g_nextFileName;

// What a worker thread asks goes to the prompt of the main thread, and the worker waits.
class CW32WorkerPrompt : public CW32Prompt {
public:
    W32Answer Ask(const W32PromptRequest& request) override {
        // Current() runs on the main thread here, so it yields the installed or terminal prompt,
        // never this forwarder again.
        return W32OnMainThread([&request] { return CW32Prompt::Current().Ask(request); });
    }
    bool IsKeyDown(W32Key key) const override {
        return W32OnMainThread([key] { return CW32Prompt::Current().IsKeyDown(key); });
    }
    QString AskSaveFileName(const W32FileRequest& request) override {
        return W32OnMainThread(
            [&request] { return CW32Prompt::Current().AskSaveFileName(request); });
    }
};
CW32WorkerPrompt g_worker;

// Empties the preset while returning it, so it answers exactly one question.
template <typename T> std::optional<T> TakePreset(std::optional<T>& preset) {
    std::optional<T> value;
    value.swap(preset);
    return value;
}

void PrintToTerminal(const QString& text) {
    const QByteArray caption = CAppValues::Get().m_strAppName.toLocal8Bit();
    // Keeps line feeds so that a message of several lines stays readable.
    const QByteArray line = W32Printable(text, true).toLocal8Bit();
    std::fprintf(stderr, "%s: %s\n", caption.constData(), line.constData());
    std::fflush(stderr);
}
} // namespace

CW32Prompt& CW32Prompt::Current() {
    // Any worker thread gets the forwarding prompt, whatever prompt is installed.
    if (!W32OnMainThreadNow()) return g_worker;
    return g_current ? *g_current : g_terminal;
}

void CW32Prompt::Install(CW32Prompt* prompt) {
    g_current = prompt;
}

void CW32Prompt::PresetNextAnswer(W32Answer answer) {
    g_nextAnswer = answer;
}

void CW32Prompt::PresetNextFileName(const QString& path) {
    g_nextFileName = path;
}

void W32Message(const QString& text, W32Icon icon) {
    W32Question(text, W32Buttons::Ok, W32Answer::Ok, icon);
}

W32Answer W32Question(const QString& text, W32Buttons buttons, W32Answer preselected, W32Icon icon,
                      bool removesData) {
    // Forwarding comes before the preset is taken, so a preset set on the main thread also answers
    // a worker's question.
    if (!W32OnMainThreadNow()) // the preset answers belong to the main thread
        return W32OnMainThread(
            [&] { return W32Question(text, buttons, preselected, icon, removesData); });
    if (const auto preset = TakePreset(g_nextAnswer)) return *preset;
    return CW32Prompt::Current().Ask({text, buttons, preselected, icon, removesData});
}

QString W32SaveFileName(const W32FileRequest& request) {
    if (!W32OnMainThreadNow()) return W32OnMainThread([&] { return W32SaveFileName(request); });
    if (const auto preset = TakePreset(g_nextFileName)) return *preset;
    W32FileRequest asked = request;
    // A bare name, or a path whose folder is gone, is moved into the save folder before the
    // question is asked.
    asked.proposed = W32ProposedSavePath(request.proposed);
    const QString chosen = CW32Prompt::Current().AskSaveFileName(asked);
    // Only a chosen file updates the remembered folder; a cancel leaves it as it was.
    if (!chosen.isEmpty()) W32RememberSaveFolder(chosen);
    return chosen;
}

W32Answer CW32TerminalPrompt::Ask(const W32PromptRequest& request) {
    PrintToTerminal(request.text);
    return request.preselected;
}

QString CW32TerminalPrompt::AskSaveFileName(const W32FileRequest& request) {
    PrintToTerminal(QStringLiteral("%1 (%2): cancelled").arg(request.title, request.proposed));
    return {};
}

W32Answer CW32ScriptedPrompt::Ask(const W32PromptRequest& request) {
    m_asked.append(request);
    // Answers are used in the order they were queued.
    return m_answers.isEmpty() ? request.preselected : m_answers.takeFirst();
}

QString CW32ScriptedPrompt::AskSaveFileName(const W32FileRequest& request) {
    m_askedFiles.append(request);
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

bool CW32ScriptedPrompt::IsKeyDown(W32Key key) const {
    // The key's enum value indexes m_keys directly: Shift 0, Ctrl 1, Alt 2.
    return m_keys[static_cast<int>(key)];
}

void CW32ScriptedPrompt::SetKeyDown(W32Key key, bool down) {
    m_keys[static_cast<int>(key)] = down;
}
