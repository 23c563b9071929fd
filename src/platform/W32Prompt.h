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
    // Yes would remove data: only a person at the screen may answer it so, never a standing
    // answer such as pq47ctl's --yes.
    bool removesData = false;
};

// A "Save As" question: the caption, the name proposed and the file types offered
// ("CSV Files (*.csv)").
struct W32FileRequest {
    QString title;
    QString proposed;
    QString filter;
};

class CW32Prompt {
public:
    virtual ~CW32Prompt() = default;
    virtual W32Answer Ask(const W32PromptRequest& request) = 0;
    // Whether a modifier key is held down now.
    virtual bool IsKeyDown(W32Key) const { return false; }
    // The file to save to; empty when cancelled (the safe answer of a prompt that cannot ask).
    virtual QString AskSaveFileName(const W32FileRequest&) { return {}; }

    // The next question asked through the shorthands below is answered with this, without being
    // shown to anybody; once. Lets a test drive code under any prompt.
    static void PresetNextAnswer(W32Answer answer);
    static void PresetNextFileName(const QString& path);

    // The prompt in force; a terminal prompt until another is installed.
    static CW32Prompt& Current();
    // Installs a prompt (the caller keeps ownership); nullptr restores the terminal prompt.
    static void Install(CW32Prompt* prompt);
};

// Shorthands over the current prompt.
void W32Message(const QString& text, W32Icon icon = W32Icon::None);
W32Answer W32Question(const QString& text, W32Buttons buttons, W32Answer preselected,
                      W32Icon icon = W32Icon::Question, bool removesData = false);
// Empty when cancelled.
QString W32SaveFileName(const W32FileRequest& request);

// Text on stderr, answered with the preselected button so an unattended run never waits.
class CW32TerminalPrompt : public CW32Prompt {
public:
    W32Answer Ask(const W32PromptRequest& request) override;
    // Tells what was asked and cancels: a terminal run never waits for a person.
    QString AskSaveFileName(const W32FileRequest& request) override;
};

// Answers from a script, records every request; an empty script answers the preselected
// button and cancels file questions. Tests hold modifier keys through SetKeyDown.
class CW32ScriptedPrompt : public CW32Prompt {
public:
    CW32ScriptedPrompt() { CW32Prompt::Install(this); }
    ~CW32ScriptedPrompt() override { CW32Prompt::Install(nullptr); }
    W32Answer Ask(const W32PromptRequest& request) override;
    bool IsKeyDown(W32Key key) const override;
    QString AskSaveFileName(const W32FileRequest& request) override;
    void Answer(W32Answer answer) { m_answers.append(answer); }
    void FileName(const QString& path) { m_fileNames.append(path); }
    void SetKeyDown(W32Key key, bool down);

    QList<W32PromptRequest> m_asked;
    QList<W32FileRequest> m_askedFiles;

private:
    QList<W32Answer> m_answers;
    QList<QString> m_fileNames;
    bool m_keys[3] = {false, false, false};
};
