/*
 * One mutex guards two queues: tasks ready to run, and delayed ones sorted by due time. Run moves
 * the delayed tasks that have come due behind the ready ones, then runs the front one with the
 * mutex released.
 */
#include "platform/WorkerThread.h"

// thread_ is declared last, so the mutex and queues that Run uses are built before it starts.
TWorkerThread::TWorkerThread() : thread_([this] { Run(); }) {}

TWorkerThread::~TWorkerThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TWorkerThread::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // The worker and the callers of WaitIdle wait on the same variable; waking just one could wake
    // the wrong one.
    changed_.notify_all();
}

void TWorkerThread::PostDelayed(std::chrono::milliseconds delay, std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto due = std::chrono::steady_clock::now() + delay;
        auto at = delayed_.begin();
        // Passing equal times keeps tasks due at the same moment in the order they were posted.
        while (at != delayed_.end() && at->first <= due)
            ++at;
        delayed_.insert(at, {due, std::move(task)});
    }
    changed_.notify_all();
}

// Must not be called from a task: running_ stays true until that task returns, so the wait would
// never end.
void TWorkerThread::WaitIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void TWorkerThread::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const auto ready = [this] { return stopping_ || !tasks_.empty(); };
        if (delayed_.empty())
            changed_.wait(lock, ready);
        else
            changed_.wait_until(lock, delayed_.front().first, ready);
        while (!delayed_.empty() && delayed_.front().first <= std::chrono::steady_clock::now()) {
            tasks_.push_back(std::move(delayed_.front().second));
            delayed_.pop_front();
        }
        if (tasks_.empty()) {
            // Looked at only when the queue is empty, so queued tasks still run after the stop.
            if (stopping_)
                return;  // stopping, and nothing left to do
            continue;
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        // Set under the same lock that took the task out, so WaitIdle cannot see an idle moment in
        // between.
        running_ = true;
        // Unlocked so that others can post meanwhile, and the task itself can post without a
        // deadlock.
        lock.unlock();
        // A task reports its own failures; nothing may escape and end the program.
        try {
            task();
        } catch (...) {
        }
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}
