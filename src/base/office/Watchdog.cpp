/*
 * Runs a callback on a separate thread once an armed deadline passes, with arm() and disarm()
 * changing the shared state under one mutex. The thread starts in the constructor and is joined in
 * the destructor.
 */
#include "office/Watchdog.h"

namespace office {

Watchdog::Watchdog(std::function<void()> onExpire)
    : onExpire_(std::move(onExpire)), thread_([this] { run(); })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void Watchdog::arm(std::chrono::milliseconds bound)
{
    {
        std::lock_guard<std::mutex> lock(m_);
        armed_ = true;
        deadline_ = std::chrono::steady_clock::now() + bound;
    }
    cv_.notify_all();
}

void Watchdog::disarm()
{
    std::lock_guard<std::mutex> lock(m_);
    armed_ = false;
}

bool Watchdog::fired() const
{
    std::lock_guard<std::mutex> lock(m_);
    return fired_;
}

void Watchdog::run()
{
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
        if (!armed_ || fired_) {
            cv_.wait(lock);
            continue;
        }
        // A copy, because arm() may move deadline_ during the wait: a timeout counts only while
        // the deadline is still the same.
        const auto deadline = deadline_;
        if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ && !stop_ &&
            deadline_ == deadline) {
            fired_ = true;
            lock.unlock();
            onExpire_();
            lock.lock();
        }
    }
}

}  // namespace office
