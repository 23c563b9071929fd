/*
 * Implements the platform prompt with Qt dialogs. Ask builds a QMessageBox from a
 * W32PromptRequest, turning its button set, icon and preselected answer into Qt values, and turns
 * the clicked Qt button back into a W32Answer. AskSaveFileName runs a save-mode QFileDialog, and
 * IsKeyDown reads the modifier keys. The constructor installs the object as the current
 * CW32Prompt, and the destructor removes it only while it is still current. Both dialogs are
 * parented to Owner().
 */
#include "dialogs/MessageBoxPrompt.h"

#include "platform/AppValues.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {
// A value outside the listed cases falls through to Ok.
QMessageBox::StandardButton ToButton(W32Answer answer) {
    switch (answer) {
    case W32Answer::Ok:
        return QMessageBox::Ok;
    case W32Answer::Cancel:
        return QMessageBox::Cancel;
    case W32Answer::Yes:
        return QMessageBox::Yes;
    case W32Answer::No:
        return QMessageBox::No;
    case W32Answer::Retry:
        return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

// The buttons to show, in the order they are added to the box.
QList<W32Answer> AnswersOf(W32Buttons buttons) {
    switch (buttons) {
    case W32Buttons::Ok:
        return {W32Answer::Ok};
    case W32Buttons::OkCancel:
        return {W32Answer::Ok, W32Answer::Cancel};
    case W32Buttons::YesNo:
        return {W32Answer::Yes, W32Answer::No};
    case W32Buttons::YesNoCancel:
        return {W32Answer::Yes, W32Answer::No, W32Answer::Cancel};
    case W32Buttons::RetryCancel:
        return {W32Answer::Retry, W32Answer::Cancel};
    }
    return {W32Answer::Ok};
}

// Stop is shown with Qt's critical icon, and an unlisted value gets no icon.
QMessageBox::Icon ToIcon(W32Icon icon) {
    switch (icon) {
    case W32Icon::None:
        return QMessageBox::NoIcon;
    case W32Icon::Information:
        return QMessageBox::Information;
    case W32Icon::Warning:
        return QMessageBox::Warning;
    case W32Icon::Question:
        return QMessageBox::Question;
    case W32Icon::Stop:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
} // namespace

CMessageBoxPrompt::CMessageBoxPrompt() {
    CW32Prompt::Install(this);
}

CMessageBoxPrompt::~CMessageBoxPrompt() {
    // A prompt installed later than this one is left in place when this one is destroyed.
    if (&CW32Prompt::Current() == this) CW32Prompt::Install(nullptr);
}

QWidget* CMessageBoxPrompt::Owner() {
    // A modal dialog comes first, so the box is parented to the dialog on top. Both calls may
    // return null, which leaves the box without a parent.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

W32Answer CMessageBoxPrompt::Ask(const W32PromptRequest& request) {
    // The box starts with no buttons, so it shows only those the loop below adds.
    QMessageBox box(ToIcon(request.icon), CAppValues::Get().m_strAppName, request.text,
                    QMessageBox::NoButton, Owner());
    const QList<W32Answer> answers = AnswersOf(request.buttons);
    for (W32Answer answer : answers) {
        QPushButton* button = box.addButton(ToButton(answer));
        // The object name carries the answer's enum value, which gives each button a distinct name
        // within the box.
        button->setObjectName(QStringLiteral("promptButton%1").arg(static_cast<int>(answer)));
        // If preselected is not among the answers, no default button is set.
        if (answer == request.preselected) box.setDefaultButton(button);
    }
    // Escape answers Cancel where there is one, else No, else the only button.
    if (answers.contains(W32Answer::Cancel))
        box.setEscapeButton(ToButton(W32Answer::Cancel));
    else if (answers.contains(W32Answer::No))
        box.setEscapeButton(ToButton(W32Answer::No));
    box.setObjectName(QStringLiteral("promptBox"));
    // An address or a reason in a message can be copied out of it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
    // A null clicked button maps to NoButton, which matches no answer.
    const auto clicked = box.standardButton(box.clickedButton());
    for (W32Answer answer : answers)
        if (ToButton(answer) == clicked) return answer;
    // Reached only when the clicked button matches none of the answers.
    return request.preselected;
}

// The dialog opens in the proposal's folder (W32SaveFileName made sure it exists) with its
// name filled in; the suffix of the first file type is added to a name typed without one.
QString CMessageBoxPrompt::AskSaveFileName(const W32FileRequest& request) {
    QFileDialog dialog(Owner(), request.title, request.proposed, request.filter);
    dialog.setObjectName(QStringLiteral("saveAsDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QFileInfo proposed(request.proposed);
    // isDir is true only for an existing directory. Such a proposal stays the start folder with no
    // name filled in.
    if (!proposed.isDir()) {
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
    // Captures the word after the first "*." in the filter. For example, "Reports (*.csv *.txt)"
    // gives the default suffix csv.
    static const QRegularExpression firstSuffix(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch suffix = firstSuffix.match(request.filter);
    if (suffix.hasMatch()) dialog.setDefaultSuffix(suffix.captured(1));
    // A cancelled dialog, or an accepted one with nothing selected, yields a null string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

bool CMessageBoxPrompt::IsKeyDown(W32Key key) const {
    // Reads the modifiers held right now, not those of the last input event.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    switch (key) {
    case W32Key::Shift:
        return held & Qt::ShiftModifier;
    case W32Key::Ctrl:
        return held & Qt::ControlModifier;
    case W32Key::Alt:
        return held & Qt::AltModifier;
    }
    return false;
}
