/*
 * Tests the platform layer through its free functions and process-wide objects: the trace sink,
 * scripted and terminal prompts with one-shot presets, the remembered Save As folder,
 * interruptible waits and the quit flag, the OEM string table, stored settings and the
 * single-instance lock. Because this state outlives a test, tests clear what they install, such as
 * the trace sink, quit flag and string table. Tests that touch settings first point QSettings at a
 * temporary folder, so the user's own settings are neither read nor written.
 */
#include "common/TempDir.h"
#include "platform/AppValues.h"
#include "platform/W32Instance.h"
#include "platform/W32Prompt.h"
#include "platform/W32SaveFolder.h"
#include "platform/W32Settings.h"
#include "platform/W32Strings.h"
#include "platform/W32Trace.h"
#include "platform/W32Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Trace, SinkReceivesFormattedLineWithCategory) {
    QStringList lines;
    // The sink receives the category's name and the printf-style line already formatted, trailing
    // newline included.
    W32SetTraceSink([&](const char* category, const QString& line) {
        lines << QString("%1|%2").arg(category, line);
    });
    W32Trace(lcComms, "CQ47Comms::SendCommand (Resend = %d : %d/%d)\n", 1, 774, 775);
    // Once the sink is cleared, later traces no longer reach the list, which is why exactly one
    // line is expected.
    W32SetTraceSink(nullptr);
    W32Trace(lcComms, "not captured\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "pq47.comms|CQ47Comms::SendCommand (Resend = 1 : 774/775)\n");
}

// Queued answers are given in order; when none are left, a question gets its preselected button.
TEST(Prompt, ScriptedAnswersInOrderThenPreselected) {
    CW32ScriptedPrompt prompt;
    prompt.Answer(W32Answer::Yes);
    EXPECT_EQ(W32Question("Delete?", W32Buttons::YesNo, W32Answer::No), W32Answer::Yes);
    EXPECT_EQ(W32Question("Again?", W32Buttons::YesNo, W32Answer::No), W32Answer::No);
    W32Message("Done.");
    // Every prompt is recorded, messages included: two questions and one message make three.
    ASSERT_EQ(prompt.m_asked.size(), 3);
    EXPECT_EQ(prompt.m_asked[1].preselected, W32Answer::No);
    EXPECT_EQ(prompt.m_asked[2].text, "Done.");
    // Key state is whatever the script sets, and keys it never set read as up.
    prompt.SetKeyDown(W32Key::Ctrl, true);
    EXPECT_TRUE(CW32Prompt::Current().IsKeyDown(W32Key::Ctrl));
    EXPECT_FALSE(CW32Prompt::Current().IsKeyDown(W32Key::Alt));
}

// With no one to ask, the terminal prompt picks the preselected button and gives an empty name for
// Save As, which callers treat as cancelled.
TEST(Prompt, TerminalAnswersPreselectedButtonAndCancelsSaveAs) {
    CW32TerminalPrompt prompt;
    EXPECT_EQ(prompt.Ask({"Continue?", W32Buttons::OkCancel, W32Answer::Cancel}),
              W32Answer::Cancel);
    EXPECT_TRUE(prompt.AskSaveFileName({"Export", "/tmp/a.csv", "CSV Files (*.csv)"}).isEmpty());
}

TEST(Prompt, PresetsAnswerOnceWithoutAskingThePrompt) {
    CTestDir dir; // the folder a Save As remembers goes to the test's own settings
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.Path());
    CW32ScriptedPrompt prompt;
    prompt.Answer(W32Answer::No);
    prompt.FileName("/tmp/scripted.csv");
    // A preset answers the next call once, ahead of the script, and is not recorded as asked.
    CW32Prompt::PresetNextAnswer(W32Answer::Yes);
    CW32Prompt::PresetNextFileName("/tmp/preset.csv");
    EXPECT_EQ(W32Question("Delete?", W32Buttons::YesNo, W32Answer::No), W32Answer::Yes);
    EXPECT_EQ(W32SaveFileName({"Export", "a.csv", {}}), "/tmp/preset.csv");
    EXPECT_TRUE(prompt.m_asked.isEmpty());
    EXPECT_TRUE(prompt.m_askedFiles.isEmpty());

    // Used up: the script answers from here on, then the safe answers.
    EXPECT_EQ(W32Question("Delete?", W32Buttons::YesNo, W32Answer::Yes), W32Answer::No);
    EXPECT_EQ(W32SaveFileName({"Export", "b.csv", {}}), "/tmp/scripted.csv");
    // The script has no file name left, so this Save As is cancelled with an empty name.
    EXPECT_TRUE(W32SaveFileName({"Export", "c.csv", {}}).isEmpty());
    // Only the b.csv and c.csv requests reached the prompt; the preset answered a.csv without
    // asking.
    ASSERT_EQ(prompt.m_askedFiles.size(), 2);
    // A bare name is proposed in the folder last saved into, not the working directory.
    EXPECT_EQ(prompt.m_askedFiles[1].proposed, "/tmp/c.csv");
    EXPECT_EQ(prompt.m_asked.size(), 1);
}

// The folder comes from settings, so the test clears it first and then computes the fallback the
// same way the expectation needs it: Documents when it exists, else home.
TEST(Prompt, SaveAsFolderIsTheLastUsedElseDocumentsElseHome) {
    CTestDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.Path("settings"));
    CW32Settings::SetSaveFolder({});
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(W32SaveFolder(), fallback);
    QDir().mkpath(dir.Path("out"));
    // Remembering a saved file stores its folder.
    W32RememberSaveFolder(dir.Path("out/a.csv"));
    EXPECT_EQ(W32SaveFolder(), dir.Path("out"));
    const struct {
        QString proposed;
        QString expected;
    } cases[] = {
        {dir.Path("out/b.csv"), dir.Path("out/b.csv")},  // kept
        {dir.Path("gone/c.csv"), dir.Path("out/c.csv")}, // its folder is missing
        {"d.csv", dir.Path("out/d.csv")},                // bare name
        {"sub/e.csv", dir.Path("out/e.csv")},            // relative to nothing known
        {QString(), dir.Path("out")},                    // nothing proposed
    };
    for (const auto& c : cases)
        EXPECT_EQ(W32ProposedSavePath(c.proposed), c.expected) << qPrintable(c.proposed);
    // A remembered folder that no longer exists falls back as if nothing were remembered, and
    // never to the working directory.
    QDir(dir.Path("out")).removeRecursively(); // the folder last used is gone
    EXPECT_EQ(W32SaveFolder(), fallback);
    EXPECT_NE(W32SaveFolder(), QDir::currentPath());
}

TEST(Wait, SleepsForTheTimeAndEndsEarlyWhenWoken) {
    qint64 start = W32Millis();
    // True means the whole time passed without a quit request; 55 rather than 60 leaves room for
    // timer granularity.
    EXPECT_TRUE(W32Wait(60));
    EXPECT_GE(W32Millis() - start, 55);

    CW32Waiter waiter;
    // The timer fires on this thread, so it can only wake the waiter if Wait lets queued events
    // run.
    QTimer::singleShot(20, [&] { waiter.Wake(); });
    start = W32Millis();
    EXPECT_TRUE(waiter.Wait(5000));
    EXPECT_LT(W32Millis() - start, 4000);
    // A wait that times out returns false, like one ended by a quit request.
    EXPECT_FALSE(waiter.Wait(10)); // time-out, not woken
}

TEST(Wait, QuitRequestEndsTheWait) {
    QTimer::singleShot(20, [] { W32RequestQuit(); });
    const qint64 start = W32Millis();
    // The quit request ends the wait early with false.
    EXPECT_FALSE(W32Wait(5000));
    EXPECT_LT(W32Millis() - start, 4000);
    // The flag stays set, so even a 1 ms wait fails at once until it is cleared.
    EXPECT_FALSE(W32Wait(1));
    W32ClearQuit();
    // With the flag cleared, a negative time returns true without waiting.
    EXPECT_TRUE(W32Wait(-1));
}

TEST(Strings, OemNamesFromTableStopAtFirstMissing) {
    CAppValues values;
    // With no external table set, the names come from the built-in one and all load.
    EXPECT_TRUE(values.LoadOemNames());
    EXPECT_EQ(values.m_strCompanyName, "Halvex Technologies");
    EXPECT_EQ(values.m_strUnitName, "Halvex Luminometer");
    EXPECT_EQ(values.m_strAppName, "Halvex Data App");

    CTestDir dir;
    QFile file(dir.Path("oem.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The table has ids 4096 and 4098 but not 4097, so loading takes the first name, stops at the
    // gap, leaves the later names at their defaults and reports false.
    file.write("4096=Acme\n4098=Acme App\n");
    file.close();
    W32SetStringTable(file.fileName());
    CAppValues partial;
    EXPECT_FALSE(partial.LoadOemNames());
    EXPECT_EQ(partial.m_strCompanyName, "Acme");
    EXPECT_EQ(partial.m_strUnitName, "Ka-rova");
    EXPECT_EQ(partial.m_strAppName, "Ka-rova App"); // 4098 not loaded after 4097 was missing
    // Restores the built-in table for the tests that follow.
    W32SetStringTable({});
}

TEST(Settings, DefaultsAndRoundTrip) {
    CTestDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.Path());
    // A fresh settings folder gives an empty AppData and the version "*".
    EXPECT_EQ(CW32Settings::AppData(), "");
    EXPECT_EQ(CW32Settings::Version(), "*");
    CW32Settings::SetVersion("V2.20");
    EXPECT_EQ(CW32Settings::Version(), "V2.20");
    // The window position is stored as an opaque byte array, and this checks it comes back byte
    // for byte.
    QByteArray placement(44, '\x07');
    CW32Settings::SetWindowPos(placement);
    EXPECT_EQ(CW32Settings::WindowPos(), placement);
    const CAppValues& app = CAppValues::Get();
    // Opening QSettings directly with the company and application names shows where the values are
    // stored, under the "Settings" group.
    QSettings raw(app.m_strCompanyName, app.m_strAppName);
    EXPECT_EQ(raw.value("Settings/Version").toString(), "V2.20");
}

TEST(Instance, SecondHolderSeesTheFirst) {
    // The process id keeps the lock name apart from that of any other test run at the same time.
    const QString name = QString("pq47-test-%1").arg(QCoreApplication::applicationPid());
    {
        CW32Instance first;
        EXPECT_FALSE(first.IsAlreadyRunning(name));
        CW32Instance second;
        // The second holder is given 50 to wait, sees the lock held by the first and reports that
        // another instance is running.
        EXPECT_TRUE(second.IsAlreadyRunning(name, 50));
    }
    // Both holders went out of scope, so the lock is free again.
    CW32Instance again; // the first released its lock
    EXPECT_FALSE(again.IsAlreadyRunning(name));
}
