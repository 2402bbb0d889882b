#include "windows/ServerWait.h"

#include "platform/DiskWait.h"
#include "server/ServerConnection.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

// Below this a wait is an ordinary answer and nothing is said.
constexpr int kSayAfterMs = 1000;

QPointer<QLabel>& notice()
{
    static QPointer<QLabel> label;
    return label;
}

// Shows Text in the notice's window, made when there is none.
void say(const QString& text)
{
    if (!notice()) {
        auto* label = new QLabel;
        label->setObjectName("ServerWait");
        label->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        label->setFrameStyle(QFrame::Box);
        label->setMargin(16);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        notice() = label;
    }
    notice()->setText(text);
    notice()->adjustSize();
    if (!notice()->isVisible()) {
        if (QWidget* over = QApplication::activeWindow())
            notice()->move(over->geometry().center() - notice()->rect().center());
        notice()->show();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Whether the wait concerns the window: true when it does and is long enough to be said.
bool sayable(int waitedMs)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return false;  // the register's opening on its own thread: the window is not held up by it
    if (waitedMs >= 0 && waitedMs < kSayAfterMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return false;
    }
    return true;
}

void serverWaiting(int waitedMs, int boundMs)
{
    if (!sayable(waitedMs))
        return;
    if (waitedMs < 0) {
        delete notice().data();
        return;
    }
    say(QString("Сервер не отвечает… Жду ответа: %1 с (не дольше %2 с).").arg(waitedMs / 1000).arg(boundMs / 1000));
}

void diskWaiting(int waitedMs, int tookMs)
{
    if (!sayable(waitedMs))
        return;
    if (waitedMs >= 0) {
        say(QString("Диск не отвечает… Жду, пока журнал базы данных запишется на диск: %1 с.").arg(waitedMs / 1000));
        return;
    }
    if (tookMs < kSayAfterMs) {
        delete notice().data();
        return;
    }
    // The answer came: said for a few seconds, so that the manager knows the action is done.
    say(QString("Диск снова отвечает: действие записано (запись заняла %1 с).").arg((tookMs + 500) / 1000));
    QPointer<QLabel> shown = notice();
    QTimer::singleShot(4000, shown.data(), [shown] {
        if (shown)
            shown->deleteLater();
    });
}

}  // namespace

void ShowServerWaits()
{
    server::Connection::SetWaitHook(serverWaiting);
    disk_wait::SetHook(diskWaiting);
}

QWidget* ServerWaitNotice() { return notice().data(); }
