#include "platform/WorkerThread.h"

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
    changed_.notify_all();
}

void TWorkerThread::WaitIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void TWorkerThread::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty())
            return;  // stopping, and nothing left to do
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        running_ = true;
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
