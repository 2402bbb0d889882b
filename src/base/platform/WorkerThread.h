#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs posted tasks in order, so that slow work (starting an office, opening
// the register) never freezes a window. It lives until it is destroyed: an office started from
// it is tied to it (the kernel ends the office when the thread that started it ends), so the
// thread must outlive every office it started.
class TWorkerThread {
public:
    TWorkerThread();
    // Runs what is still queued, then ends the thread.
    ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    void Post(std::function<void()> task);
    // Runs the task once the delay has passed (a retry); dropped if the thread ends first.
    void PostDelayed(std::chrono::milliseconds delay, std::function<void()> task);
    // Blocks until every task posted so far has run; tasks still waiting for their delay do not
    // count.
    void WaitIdle();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> delayed_;
    bool running_ = false;  // a task is under way
    bool stopping_ = false;
    std::thread thread_;
};
