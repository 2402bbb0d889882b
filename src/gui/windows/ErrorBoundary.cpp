/*
 * Turns exceptions from user actions and event handlers into error boxes, and keeps a window to
 * one action at a time. Input for a guarded button passes the event filter first; the click it
 * causes then reaches Run, which executes the action inside Guarded. The two share the stamps: the
 * filter notes when input was made and seen, and Run works out from that which queued input is
 * stale.
 */
#include "windows/ErrorBoundary.h"

#include "platform/AppError.h"
#include "windows/uError.h"

#include <QElapsedTimer>
#include <QInputEvent>

namespace {

void report()
{
    // Rethrows the exception being handled to sort it by type, so this may be called only from
    // inside a catch block; elsewhere a bare throw ends the program.
    try {
        throw;
    } catch (const AppError& e) {
        ShowError(e.text());
    } catch (const std::exception& e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowError("Непредвиденная ошибка.");
    }
}

}  // namespace

void Guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        report();
    }
}

namespace {
qint64 nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
// Slack for the time between the window system stamping an input and the program seeing it.
constexpr unsigned long kStampSlackMs = 50;
}  // namespace

TWindowActions::TWindowActions(QWidget* window) : QObject(window) { setObjectName("orderdesk-window-actions"); }

TWindowActions* TWindowActions::For(QWidget* window)
{
    // Direct children only, so that a dialog parented to this window keeps its own instance.
    if (auto* existing = window->findChild<TWindowActions*>("orderdesk-window-actions", Qt::FindDirectChildrenOnly))
        return existing;
    return new TWindowActions(window);
}

void TWindowActions::Guard(QAbstractButton* button) { button->installEventFilter(this); }

void TWindowActions::Run(const std::function<void()>& action)
{
    if (busy_)
        return;
    busy_ = true;
    Guarded(action);
    busy_ = false;
    // Carries the last input's stamp forward by the time passed since it was seen. Stamp 10000
    // seen at 500 with the action ending at 2500 gives 12050, so a second click stamped 10200 is
    // dropped.
    if (lastInputStamp_ != 0)
        busyUntilStamp_ = lastInputStamp_ + static_cast<unsigned long>(nowMs() - lastInputSeenMs_) + kStampSlackMs;
}

bool TWindowActions::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (busy_)
            return true;
        const unsigned long stamp = static_cast<QInputEvent*>(event)->timestamp();
        // A stamp of 0 carries no time to compare, so such input passes unless an action is
        // running.
        if (stamp != 0 && stamp < busyUntilStamp_)
            return true;  // made while the last action ran
        if (stamp != 0) {
            lastInputStamp_ = stamp;
            lastInputSeenMs_ = nowMs();
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report();
        return false;
    }
}
