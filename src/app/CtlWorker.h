#pragma once
// Unit work of a pq47ctl command runs on a thread of its own, as a synchronisation's does. The
// main thread keeps its event loop meanwhile: Ctrl+C and SIGTERM become the quit request the
// work's waits obey, and what the work reports or asks is printed here, in order.
#include "unit/ops/ProgressRelay.h"

#include <functional>

// Runs `work` on a worker thread and returns once it has ended and everything it reported
// through a relay or the prompt has been printed.
void CtlRunOnWorker(const std::function<void()>& work);

// A report for work on a worker thread: each call reaches the main thread's report in order,
// and nothing pauses for the eye (nobody watches pq47ctl).
class CtlWorkerRelay : public ProgressRelay {
public:
    using ProgressRelay::ProgressRelay;
    void Pause(int) override {}
};
