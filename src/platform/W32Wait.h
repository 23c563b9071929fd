#pragma once
// Waiting while the event loop runs: sleeps in an event loop of the waiting thread until the time
// is up, the waiter is woken (data arrived), the application is asked to quit or the thread's
// run is cancelled. Nothing spins. Safe from any thread.
#include <QtGlobal>
#include <atomic>
#include <functional>

// Milliseconds on a monotonic clock; all time limits are measured on it.
qint64 W32Millis();

// Waits ms milliseconds while events are handled; a negative count only handles what is
// pending. False when the application is quitting.
bool W32Wait(int ms);

// Marks the application as quitting: every wait in progress and to come returns false.
void W32RequestQuit();
// The quit mark, or the cancel of the run the calling thread works for.
bool W32QuitRequested();
// Clears the quit mark (tests, and a window program that declined to quit).
void W32ClearQuit();

// Ctrl+C and SIGTERM become a quit request; a second one ends the process at once.
void W32CatchQuitSignals();
// Called when a quit is requested, after the waits were told (a window closes itself).
void W32SetQuitHandler(std::function<void()> handler);

// Lets the waits of a short closing step of this thread run although a quit or cancel was asked
// for (a Unit's link is still ended properly); the mark counts again when it ends.
class CW32QuitDeferral {
public:
    CW32QuitDeferral();
    ~CW32QuitDeferral();
    CW32QuitDeferral(const CW32QuitDeferral&) = delete;
    CW32QuitDeferral& operator=(const CW32QuitDeferral&) = delete;
};

// The cancel of one run of work: the threads that carry it see it as a quit request, and their
// waits end at once. Cancel() may be called from any thread.
class CW32Cancel {
public:
    void Cancel();
    bool IsCancelled() const { return m_bCancelled.load(); }

private:
    std::atomic<bool> m_bCancelled{false};
};

// The cancel the calling thread's waits obey from now on (nullptr: the quit request only).
void W32SetThreadCancel(const CW32Cancel* cancel);

// A wait that a data source can cut short: Wake() from a signal handler ends the current wait.
class CW32Waiter {
public:
    CW32Waiter();
    ~CW32Waiter();
    CW32Waiter(const CW32Waiter&) = delete;
    CW32Waiter& operator=(const CW32Waiter&) = delete;
    // Waits up to ms; true when woken, false on time-out or quit.
    bool Wait(int ms);
    void Wake();

private:
    struct Impl;
    Impl* m_pImpl;
};
