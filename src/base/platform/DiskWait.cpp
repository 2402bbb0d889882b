/*
 * Keeps a thread responsive during a slow write: Run moves the write to a new thread and calls the
 * hook about every 100 ms until it ends. SetHook has to be called first, on the thread that will
 * wait, because Run compares thread ids and otherwise writes in place. Waiting reads a per-thread
 * flag, so other threads see false meanwhile.
 */
#include "platform/DiskWait.h"

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace disk_wait {

namespace {

struct Setting {
    std::mutex mutex;
    Hook hook;
    std::thread::id thread;
};

Setting& setting()
{
    static Setting s;
    return s;
}

// What the write's thread and the waiting one share; the write may outlive the wait only if the
// waiting thread is gone, so it is held by both.
struct Pending {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
};

thread_local bool waiting = false;

}  // namespace

bool Waiting() { return waiting; }

QString BusyRefusal()
{
    return "Внутренняя ошибка программы: к базе данных обратились, пока её журнал записывался на диск по другому "
           "обращению этого же окна. Это обращение не выполнено, а то, что ждёт диска, продолжается. Повторите "
           "действие, когда диск ответит.";
}

void SetHook(Hook Hook)
{
    std::lock_guard<std::mutex> lock(setting().mutex);
    setting().hook = std::move(Hook);
    setting().thread = std::this_thread::get_id();
}

void Run(const std::function<void()>& Write)
{
    // Copied out under the lock, so the hook is later called with the mutex free and may itself
    // call SetHook.
    Hook hook;
    {
        std::lock_guard<std::mutex> lock(setting().mutex);
        if (setting().thread == std::this_thread::get_id())
            hook = setting().hook;
    }
    if (!hook) {
        Write();
        return;
    }
    auto pending = std::make_shared<Pending>();
    QElapsedTimer timer;
    timer.start();
    // Write is held by reference, which is valid because Run joins this thread before returning
    // normally.
    std::thread writer([pending, &Write] {
        std::exception_ptr error;
        try {
            Write();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->error = error;
        pending->done = true;
        pending->ended.notify_all();
    });
    bool told = false;
    waiting = true;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(pending->mutex);
            // The predicate also catches a write that ended before this wait began. A 30 ms write
            // leaves here with told still false, so the hook hears nothing.
            if (pending->ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return pending->done; }))
                break;
        }
        told = true;
        try {
            hook(int(timer.elapsed()), 0);
        } catch (...) {
            // What the window did meanwhile is its own; the write goes on.
        }
    }
    waiting = false;
    writer.join();
    if (told)
        hook(-1, int(timer.elapsed()));
    if (pending->error)
        std::rethrow_exception(pending->error);
}

}  // namespace disk_wait
