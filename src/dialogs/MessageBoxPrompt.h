#pragma once
// The platform prompt of the window program: message boxes captioned with the application
// name, modifier keys read from the keyboard.
#include "platform/W32Prompt.h"

class QWidget;

class CMessageBoxPrompt : public CW32Prompt {
public:
    // Installs itself as the current prompt for its lifetime.
    CMessageBoxPrompt();
    ~CMessageBoxPrompt() override;
    CMessageBoxPrompt(const CMessageBoxPrompt&) = delete;
    CMessageBoxPrompt& operator=(const CMessageBoxPrompt&) = delete;

    W32Answer Ask(const W32PromptRequest& request) override;
    bool IsKeyDown(W32Key key) const override;
    QString AskSaveFileName(const W32FileRequest& request) override;

    // The window a message box sits over: the active modal dialog, else the active window.
    static QWidget* Owner();
};
