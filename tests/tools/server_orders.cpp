// Saves orders into a register on the server the way a manager does, for the tests of several
// managers at once and of a client killed in the middle of a save.
//
//   server_orders CONNINFO MANAGER COUNT LINES START [PAUSE_AT]
//
// Waits until the wall clock reaches START (milliseconds since the epoch), so that several copies
// begin at one moment, then saves COUNT orders of LINES lines each (0: until killed) and prints
// "done CODE NUMBER" once each save answered. With PAUSE_AT, the save of that order (counted
// from 1) stops inside its transaction, its rows written and not committed, after printing
// "inside", and waits there to be killed.
#include "orders/uOrder.h"
#include "platform/AppError.h"
#include "platform/ProcessSetup.h"
#include "register/server/ServerRegister.h"
#include "support/ForwardingRegister.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// The register, with a save that stops inside its transaction when asked to.
class PausingRegister : public ForwardingRegister {
public:
    PausingRegister(TServerRegister& Register, int PauseAt) : ForwardingRegister(Register), pauseAt_(PauseAt) {}
    void WriteOrderRows(const QVector<QStringList>& Rows) override
    {
        inner_.WriteOrderRows(Rows);
        if (++written_ != pauseAt_)
            return;
        std::printf("inside\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }

private:
    int pauseAt_;
    int written_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    IgnoreBrokenPipe();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QStringList args = app.arguments();
    if (args.size() != 6 && args.size() != 7) {
        std::fprintf(stderr, "usage: server_orders CONNINFO MANAGER COUNT LINES START [PAUSE_AT]\n");
        return 2;
    }
    try {
        TServerRegister server(args[1]);
        PausingRegister reg(server, args.value(6).toInt());
        const quint32 manager = args[2].toUInt();
        const int count = args[3].toInt();
        const int lines = args[4].toInt();
        const qint64 wait = args[5].toLongLong() - QDateTime::currentMSecsSinceEpoch();
        if (wait > 0)
            QThread::msleep(wait);
        for (int i = 0; count == 0 || i < count; ++i) {
            TOrder order;
            for (int l = 0; l < lines; ++l)
                order.AddProduct("А-" + QString::number(l), "Котёл " + QString::number(l), "25 кВт", "", 1, "шт.",
                                 1000 + l, 0, "");
            order.Save(reg, QString("Покупатель %1").arg(manager), QDate(2026, 12, 17), manager);
            std::printf("done %s %u\n", qPrintable(order.Code), order.Number);
            std::fflush(stdout);
        }
        reg.Close();
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 3;
    }
    return 0;
}
