#pragma once
// Where the Unit work writes the database while the window goes on: a thread of its own with a
// connection of its own to the database the window opened. Work handed to it runs there one
// piece at a time, in the order it came, and the caller waits for its answer. The commits (and
// the disk's flushes they wait for) never hold up the window's thread.
#include "db/Q47Database.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <type_traits>

class DatabaseOwner {
public:
    // Reads only the opened database's target; its tables stay with their thread.
    explicit DatabaseOwner(const CQ47Database& opened);
    ~DatabaseOwner();
    DatabaseOwner(const DatabaseOwner&) = delete;
    DatabaseOwner& operator=(const DatabaseOwner&) = delete;

    // Runs work(database) on the owner's thread and returns its result.
    template <typename F> auto Run(F&& work) -> std::invoke_result_t<F, CQ47Database&> {
        if constexpr (std::is_void_v<std::invoke_result_t<F, CQ47Database&>>) {
            OnThread([&] { work(*m_db); });
        } else {
            std::invoke_result_t<F, CQ47Database&> result{};
            OnThread([&] { result = work(*m_db); });
            return result;
        }
    }

private:
    void OnThread(const std::function<void()>& work);

    QThread m_thread;
    QObject m_context;                  // lives on m_thread
    std::unique_ptr<CQ47Database> m_db; // made, used and ended on m_thread
};
