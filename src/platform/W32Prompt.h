#pragma once
// Messages and questions to the person at the screen. Core code asks through the current
// prompt; the window program installs a message-box prompt, pq47ctl the terminal prompt and
// tests a scripted prompt.
#include <QList>
#include <QString>
#include <memory>

enum class W32Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class W32Icon { None, Information, Warning, Question, Stop };
enum class W32Answer { Ok, Cancel, Yes, No, Retry };
enum class W32Key { Shift, Ctrl, Alt };

struct W32PromptRequest {
    QString text;
    W32Buttons buttons = W32Buttons::Ok;
    W32Answer preselected = W32Answer::Ok;
    W32Icon icon = W32Icon::None;
};

class CW32Prompt {
public:
    virtual ~CW32Prompt() = default;
    virtual W32Answer Ask(const W32PromptRequest& request) = 0;
    // Whether a modifier key is held down now.
    virtual bool IsKeyDown(W32Key) const { return false; }

    // The prompt in force; a terminal prompt until another is installed.
    static CW32Prompt& Current();
    // Installs a prompt (the caller keeps ownership); nullptr restores the terminal prompt.
    static void Install(CW32Prompt* prompt);
};

// Shorthands over the current prompt.
void W32Message(const QString& text, W32Icon icon = W32Icon::None);
W32Answer W32Question(const QString& text, W32Buttons buttons, W32Answer preselected,
                      W32Icon icon = W32Icon::Question);

// Text on stderr, answered with the preselected button so an unattended run never waits.
class CW32TerminalPrompt : public CW32Prompt {
public:
    W32Answer Ask(const W32PromptRequest& request) override;
};

// Answers from a script, records every request; an empty script answers the preselected
// button. Tests hold modifier keys through SetKeyDown.
class CW32ScriptedPrompt : public CW32Prompt {
public:
    CW32ScriptedPrompt() { CW32Prompt::Install(this); }
    ~CW32ScriptedPrompt() override { CW32Prompt::Install(nullptr); }
    W32Answer Ask(const W32PromptRequest& request) override;
    bool IsKeyDown(W32Key key) const override;
    void Answer(W32Answer answer) { m_answers.append(answer); }
    void SetKeyDown(W32Key key, bool down);

    QList<W32PromptRequest> m_asked;

private:
    QList<W32Answer> m_answers;
    bool m_keys[3] = {false, false, false};
};
