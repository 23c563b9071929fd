// The message-box prompt: caption, buttons, the preselected default and Escape, answered with
// real keys and clicks.
#include "GuiHelpers.h"
#include "dialogs/MessageBoxPrompt.h"
#include "platform/AppValues.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// When key is 0 the test clicks the button for clicked; otherwise it presses key. buttonCount is
// the number of buttons the box must show.
struct Case {
    W32Buttons buttons;
    W32Answer preselected;
    int key; // 0: click the button of `clicked`
    W32Answer clicked;
    W32Answer expected;
    int buttonCount;
};

class PromptTest : public ::testing::TestWithParam<Case> {};

TEST_P(PromptTest, AnswersFromTheMessageBox) {
    const Case c = GetParam();
    // Constructing the prompt makes it the current one, as the assertion below checks.
    CMessageBoxPrompt prompt;
    ASSERT_EQ(&CW32Prompt::Current(), &prompt);
    QString caption, text;
    int buttons = -1;
    // WhenModal is set up before the question, because W32Question does not return until the box
    // closes. The callback reads the box and answers it from inside its event loop.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        caption = box->windowTitle();
        text = box->text();
        buttons = box->buttons().size();
        if (c.key)
            QTest::keyClick(box, static_cast<Qt::Key>(c.key));
        else
            QTest::mouseClick(
                Child<QPushButton>(box,
                                   QStringLiteral("promptButton%1").arg(int(c.clicked)).toLatin1()),
                Qt::LeftButton);
    });
    const W32Answer answer = W32Question("Delete it?", c.buttons, c.preselected);
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(caption, CAppValues::Get().m_strAppName);
    EXPECT_EQ(text, "Delete it?");
    EXPECT_EQ(buttons, c.buttonCount);
}

// In the last case only OK is offered, so Escape answers Ok through a box with a single button.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PromptTest,
    ::testing::Values(
        // Enter takes the preselected button.
        Case{W32Buttons::YesNo, W32Answer::No, Qt::Key_Return, {}, W32Answer::No, 2},
        Case{W32Buttons::YesNo, W32Answer::Yes, Qt::Key_Return, {}, W32Answer::Yes, 2},
        Case{W32Buttons::YesNoCancel, W32Answer::Cancel, Qt::Key_Return, {}, W32Answer::Cancel, 3},
        Case{W32Buttons::OkCancel, W32Answer::Ok, Qt::Key_Return, {}, W32Answer::Ok, 2},
        // Escape is Cancel where offered, else No.
        Case{W32Buttons::YesNoCancel, W32Answer::Yes, Qt::Key_Escape, {}, W32Answer::Cancel, 3},
        Case{W32Buttons::YesNo, W32Answer::Yes, Qt::Key_Escape, {}, W32Answer::No, 2},
        Case{W32Buttons::RetryCancel, W32Answer::Retry, Qt::Key_Escape, {}, W32Answer::Cancel, 2},
        // A click takes the button clicked, whatever the default.
        Case{W32Buttons::YesNo, W32Answer::No, 0, W32Answer::Yes, W32Answer::Yes, 2},
        Case{W32Buttons::RetryCancel, W32Answer::Cancel, 0, W32Answer::Retry, W32Answer::Retry, 2},
        Case{W32Buttons::Ok, W32Answer::Ok, Qt::Key_Escape, {}, W32Answer::Ok, 1}));

TEST(PromptMessage, TextIsSelectedAndCopiedWithTheKeyboard) {
    CMessageBoxPrompt prompt;
    // The clipboard is seeded with other text first, so a copy that failed would leave "before"
    // and fail the check.
    QGuiApplication::clipboard()->setText("before");
    QString copied;
    WhenModal([&](QWidget* w) {
        auto* label = w->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        // The click gives the message label focus before the keyboard shortcuts are sent to it.
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        // Escape closes the message so that W32Message returns.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    W32Message("Support: help@example.com", W32Icon::Information);
    EXPECT_EQ(copied, "Support: help@example.com");
}

// The prompt installs itself for its own lifetime only; when it is destroyed, the previous current
// prompt is in force again.
TEST(PromptInstall, RestoresTheTerminalPromptWhenGone) {
    CW32Prompt* before = &CW32Prompt::Current();
    {
        CMessageBoxPrompt prompt;
        EXPECT_NE(&CW32Prompt::Current(), before);
    }
    EXPECT_EQ(&CW32Prompt::Current(), before);
}

TEST(PromptKeys, ReadsTheModifiersHeldNow) {
    CMessageBoxPrompt prompt;
    QWidget window;
    window.show();
    struct {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        W32Key asked;
    } const keys[] = {{Qt::Key_Shift, Qt::ShiftModifier, W32Key::Shift},
                      {Qt::Key_Control, Qt::ControlModifier, W32Key::Ctrl},
                      {Qt::Key_Alt, Qt::AltModifier, W32Key::Alt}};
    for (const auto& k : keys) {
        // While each key is held, only its own W32Key reads as down; after release it reads as up.
        QTest::keyPress(&window, k.key, k.modifier);
        for (const auto& other : keys)
            EXPECT_EQ(prompt.IsKeyDown(other.asked), other.asked == k.asked);
        QTest::keyRelease(&window, k.key);
        EXPECT_FALSE(prompt.IsKeyDown(k.asked));
    }
}
// Clicks the file dialog's button of this role.
void ClickRole(QFileDialog* dialog, QDialogButtonBox::ButtonRole role) {
    // This takes the dialog's first button box and clicks every button in it that has the given
    // role.
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == role) QTest::mouseClick(b, Qt::LeftButton);
}

TEST(PromptFiles, SaveAsAnswersWithTheFileChosen) {
    CMessageBoxPrompt prompt;
    QTemporaryDir dir;
    // The folder a Save As remembers goes to the test's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    const QString path = dir.filePath("results.csv");
    QString title;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        // A file different from the proposed name is chosen, so the answer has to come from the
        // dialog and not from the proposal.
        dialog->selectFile(path);
        ClickRole(dialog, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(
        W32SaveFileName({"Export Results", dir.filePath("proposed.csv"), "CSV Files (*.csv)"}),
        path);
    EXPECT_EQ(title, "Export Results");

    WhenModal(
        [](QWidget* w) { ClickRole(qobject_cast<QFileDialog*>(w), QDialogButtonBox::RejectRole); });
    // A rejected dialog answers with an empty string.
    EXPECT_TRUE(W32SaveFileName({"Export Results", path, "CSV Files (*.csv)"}).isEmpty());
}
} // namespace
