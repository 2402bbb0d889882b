#include "windows/ServerWait.h"

#include "server/ServerConnection.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QThread>

namespace {

// Below this a wait is an ordinary answer and nothing is said.
constexpr int kSayAfterMs = 1000;

QPointer<QLabel>& notice()
{
    static QPointer<QLabel> label;
    return label;
}

void waiting(int waitedMs)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;  // the register's opening on its own thread: the window is not held up by it
    if (waitedMs < 0) {
        delete notice().data();
        return;
    }
    if (waitedMs < kSayAfterMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    if (!notice()) {
        auto* label = new QLabel;
        label->setObjectName("ServerWait");
        label->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        label->setFrameStyle(QFrame::Box);
        label->setMargin(16);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        notice() = label;
    }
    notice()->setText(QString("Сервер не отвечает… Жду ответа: %1 с (не дольше %2 с).")
                          .arg(waitedMs / 1000)
                          .arg(server::Connection::kAnswerLimitMs / 1000));
    if (!notice()->isVisible()) {
        notice()->adjustSize();
        if (QWidget* over = QApplication::activeWindow())
            notice()->move(over->geometry().center() - notice()->rect().center());
        notice()->show();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void ShowServerWaits() { server::Connection::SetWaitHook(waiting); }

QWidget* ServerWaitNotice() { return notice().data(); }
