#pragma once
// Single-instance test: a lock file in the runtime directory stands in for a named mutex.
#include <QString>
#include <memory>

class QLockFile;

// The per-user runtime folder: $XDG_RUNTIME_DIR, or without one (a cron job, a service) a
// private folder of this user's own in the temporary folder, made quietly.
QString W32RuntimeDir();

class CW32Instance {
public:
    CW32Instance();
    ~CW32Instance();
    // True when another process holds the lock named after `name`. Tries until waitMs have
    // passed (one attempt for 0). The first instance keeps its lock while this object lives.
    bool IsAlreadyRunning(const QString& name, int waitMs = 0);
    static QString LockPath(const QString& name);

private:
    std::unique_ptr<QLockFile> m_pLock;
};
