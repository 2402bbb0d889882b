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

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// The register, with a save that stops inside its transaction when asked to.
class PausingRegister : public TRegister {
public:
    PausingRegister(TServerRegister& Register, int PauseAt) : reg_(Register), pauseAt_(PauseAt) {}
    qint32 AppendBuyer(const TCompany& Buyer) override { return reg_.AppendBuyer(Buyer); }
    QVector<QStringList> BuyerRows() override { return reg_.BuyerRows(); }
    void SetBuyerRow(qint32 Row, const QStringList& Before, const QStringList& After) override
    {
        reg_.SetBuyerRow(Row, Before, After);
    }
    void PointOrders(const QVector<QPair<QString, QString>>& Orders, const TBuyerRef& Buyer) override
    {
        reg_.PointOrders(Orders, Buyer);
    }
    qint32 LastOrderNumber() override { return reg_.LastOrderNumber(); }
    qint32 TakeOrderNumber() override { return reg_.TakeOrderNumber(); }
    qint32 GiveBackOrderNumber() override { return reg_.GiveBackOrderNumber(); }
    QVector<QStringList> OrderRows() override { return reg_.OrderRows(); }
    void DeleteOrderRows(const QString& Code, const QString& Number) override { reg_.DeleteOrderRows(Code, Number); }
    QVector<QStringList> ProductRows() override { return reg_.ProductRows(); }
    void PutProducts(const QVector<QStringList>& Rows) override { reg_.PutProducts(Rows); }
    void RemoveProducts(const QStringList& Keys) override { reg_.RemoveProducts(Keys); }
    void BeginAction() override { reg_.BeginAction(); }
    void CommitAction() override { reg_.CommitAction(); }
    void CancelAction() override { reg_.CancelAction(); }
    void Save() override { reg_.Save(); }
    void Close() override { reg_.Close(); }
    void WriteOrderRows(const QVector<QStringList>& Rows) override
    {
        reg_.WriteOrderRows(Rows);
        if (++written_ != pauseAt_)
            return;
        std::printf("inside\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }

private:
    TServerRegister& reg_;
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
