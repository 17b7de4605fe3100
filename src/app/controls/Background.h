#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <future>

// Waits for work running on a thread of its own while the windows keep painting, with the busy pointer;
// the keeper's clicks and keys wait until it is done. Returns what the work returned or throws what it
// threw. The caller uses nothing the work uses until then.
void WaitPainted(const std::function<bool()>& done);

template <typename Work> auto RunPainted(Work work) -> decltype(work())
{
    auto result = std::async(std::launch::async, std::move(work));
    WaitPainted([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return result.get();
}

// Runs work on a thread of its own behind a progress dialog with labelText: the bar shows percent() (asked
// on the window's thread, 0 to 100), and Cancel sets the flag the work is given, which it asks from time to
// time. Throws what the work threw.
void RunWithProgress(const QString& labelText, const std::function<int()>& percent,
                     const std::function<void(const std::atomic<bool>& cancelled)>& work);

class Connection;

// A re-keying of the connection's file behind a progress dialog with labelText: the bar follows the copy as
// it grows towards the file's size. rekey runs on a thread of its own and is handed the connection meanwhile.
void RekeyWithProgress(Connection& connection, const QString& labelText,
                       const std::function<void(const std::function<bool()>& cancelled)>& rekey);
