#pragma once

#include <QString>

#include <functional>

// A write that must reach the disk before an action answers (the register's journal) holds the
// manager's window while the disk does not answer: a hung network share or a failing disk kept
// one action 40 s with nothing said. The write runs on a thread of its own, and the window's
// thread tells a hook how long it has waited, so the window can say so.
namespace disk_wait {

// Told every tenth of a second how long the write has waited (ms), and -1 once it ended, with
// how long it took in all as the second value.
using Hook = std::function<void(int WaitedMs, int TookMs)>;
void SetHook(Hook Hook);

// Runs Write, and gives when it has ended; what it raised is raised here. Without a hook, or off
// the thread that set it, Write runs on the caller's thread.
void Run(const std::function<void()>& Write);

// Whether this thread is inside Run, waiting for a write while the hook handles the window's
// events: a timer or a queued call that reaches the register then is refused with BusyRefusal.
bool Waiting();
QString BusyRefusal();

}  // namespace disk_wait
