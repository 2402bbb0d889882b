#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace office {

// Bounds a blocking call: arm() before it, disarm() after it. When a call is still under way at
// the deadline, onExpire runs once on the watchdog's own thread (it ends the office, which makes
// the blocked call return with an error).
class Watchdog {
public:
    explicit Watchdog(std::function<void()> onExpire);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void arm(std::chrono::milliseconds bound);
    void disarm();
    bool fired() const;

private:
    void run();

    std::function<void()> onExpire_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool armed_ = false;
    bool fired_ = false;
    bool stop_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

}  // namespace office
