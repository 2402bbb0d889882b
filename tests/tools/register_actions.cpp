// Drives the workbook register the way a manager's day does, in bursts of actions, and checks
// afterwards that every action that answered is in it. Used by the kill test and by
// bench/kill_rounds.sh, which kill this program or its office at random moments.
//
//   register_actions act REGISTER LOG ROUND COUNT   COUNT actions (0: until killed), then close
//   register_actions verify REGISTER LOG            open the register (its journal applied) and
//                                                   check it against LOG
//
// LOG gets "try <what>" before an action and "done <what>" once it answered; what is
// "buyer NAME", "order CODE LINES", "payment DOCUMENT" or "shipment CODE NUMBER".
#include "orders/uOrder.h"
#include "platform/AppError.h"
#include "platform/ProcessSetup.h"
#include "register/workbook/Journal.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/uCompany.h"
#include "register/workbook/uDataBase.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr quint32 kManager = 7;

class Log {
public:
    explicit Log(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644))
    {
    }
    ~Log() { ::close(fd_); }
    // One write per line: a kill never leaves half a line that reads as a whole one.
    void line(const QString& text)
    {
        const QByteArray bytes = (text + "\n").toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(fd_, bytes.constData(), bytes.size());
    }

private:
    int fd_;
};

std::unique_ptr<TWorkbookRegister> open(const QString& path)
{
    // As the program opens it: read from the file, its office starting behind it.
    return TWorkbookRegister::Open(path, QString("Проверка"), {}, {});
}

int act(const QString& path, const QString& logPath, const QString& round, int count)
{
    Log log(logPath);
    auto reg = open(path);
    reg->SetNotice([](const QString& text) { std::fprintf(stderr, "notice: %s\n", qPrintable(text)); });
    TOrder order;
    QString buyer;
    for (int i = 0; count == 0 || i < count; ++i) {
        const int step = i % 4;
        if (step == 0) {
            buyer = QString("Покупатель %1-%2").arg(round).arg(i);
            TCompany c;
            c.name = buyer;
            c.inn = "7707083893";
            log.line("try buyer " + buyer);
            reg->AppendBuyer(c);
            log.line("done buyer " + buyer);
        } else if (step == 3) {
            // The order saved again with one line more: its old rows replaced.
            order.AddProduct("Б-" + QString::number(i), "Горелка", "", "", 1, "шт.", 10, 0, "");
            const QString what = QString("order %1 %2").arg(order.Code).arg(order.ProductCount());
            log.line("try " + what);
            order.Save(*reg, buyer, QDate(2026, 12, 17), kManager);
            log.line("done " + what);
            // And a payment for it, in a sheet of its own made at the first one.
            TPayment p;
            p.date = QDate(2026, 12, 18);
            p.sum = 1000 + i;
            p.documentSum = p.sum;
            p.payer = buyer;
            p.payerInn = "7707083893";
            p.document = round + "-" + QString::number(i);
            p.documentDate = p.date;
            p.orderCode = order.Code;
            log.line("try payment " + p.document);
            reg->RecordPayments({p});
            log.line("done payment " + p.document);
            // And its first line shipped, numbered by the register.
            TShipment shipment;
            shipment.date = QDate(2026, 12, 19);
            shipment.orderCode = order.Code;
            shipment.orderNumber = QString::number(order.Number);
            shipment.lines << TShipment::Line{1, "Б", "Котёл", 1, "шт."};
            log.line("try shipment " + order.Code + " ?");
            const TShipment recorded = reg->RecordShipment(shipment);
            log.line(QString("done shipment %1 %2").arg(order.Code).arg(recorded.number));
        } else {
            order = TOrder();
            const int lines = 1 + i % 7;
            for (int l = 0; l < lines; ++l)
                order.AddProduct("А-" + QString::number(l), "Котёл " + QString::number(l), "25 кВт", "", 1, "шт.",
                                 1000 + l, 0, "");
            log.line(QString("try order ? %1").arg(lines));
            order.Save(*reg, buyer, QDate(2026, 12, 17), kManager);
            log.line(QString("done order %1 %2").arg(order.Code).arg(lines));
        }
        // Bursts: a few actions at once, then the manager reads.
        if (i % 5 == 4)
            QThread::msleep(250);
    }
    reg->Close();
    return 0;
}

int verify(const QString& path, const QString& logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no log %s\n", qPrintable(logPath));
        return 2;
    }
    QHash<QString, int> buyersDone;
    QSet<QString> buyersTried;
    QHash<QString, int> orderLines;       // code → lines of its last answered save
    QHash<QString, int> orderTriedLines;  // code → lines of a save that never answered
    QSet<QString> paymentsDone, paymentsTried;
    QHash<int, QString> shipmentsDone;  // number → the order's code
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QStringList w = QString::fromUtf8(raw).split(' ');
        if (w.size() < 3)
            continue;
        if (w[1] == "buyer") {
            const QString name = QStringList(w.mid(2)).join(' ');
            if (w[0] == "done")
                buyersDone[name] = 1;
            else
                buyersTried << name;
        } else if (w[1] == "shipment" && w.size() == 4) {
            if (w[0] == "done")
                shipmentsDone[w[3].toInt()] = w[2];
        } else if (w[1] == "payment") {
            (w[0] == "done" ? paymentsDone : paymentsTried) << w[2];
        } else if (w[1] == "order" && w.size() == 4) {
            if (w[0] == "done") {
                orderLines[w[2]] = w[3].toInt();
                orderTriedLines.remove(w[2]);
            } else if (w[2] != "?") {
                orderTriedLines[w[2]] = w[3].toInt();
            }
        }
    }
    // What a killed run left for this start to apply.
    const qsizetype pending = TJournal(path).Read().size();
    auto reg = open(path);
    int faults = 0;
    const QStringList names = reg->BuyerNames();
    for (auto it = buyersDone.cbegin(); it != buyersDone.cend(); ++it)
        if (names.count(it.key()) != 1) {
            std::fprintf(stderr, "buyer %s is there %lld times\n", qPrintable(it.key()), names.count(it.key()));
            ++faults;
        }
    for (const QString& name : names)
        if (names.count(name) > 1 && !buyersDone.contains(name)) {
            std::fprintf(stderr, "buyer %s twice\n", qPrintable(name));
            ++faults;
        }
    TDataBase& db = reg->DataBase();
    const qint32 used = db.UsedRows(2);
    const QStringList codes = used ? db.GetBlockColumn(13, 1, 2, used) : QStringList();
    for (auto it = orderLines.cbegin(); it != orderLines.cend(); ++it) {
        const int rows = codes.count(it.key());
        const int tried = orderTriedLines.value(it.key(), -1);
        if (rows != it.value() && rows != tried) {
            std::fprintf(stderr, "order %s has %d rows, answered with %d\n", qPrintable(it.key()), rows, it.value());
            ++faults;
        }
    }
    // Every payment that answered is there once; one that never answered once or not at all.
    QHash<QString, int> payments;
    for (const TPayment& p : reg->Payments())
        ++payments[p.document];
    for (auto it = payments.cbegin(); it != payments.cend(); ++it)
        if (it.value() != 1 || (!paymentsDone.contains(it.key()) && !paymentsTried.contains(it.key()))) {
            std::fprintf(stderr, "payment %s is there %d times\n", qPrintable(it.key()), it.value());
            ++faults;
        }
    for (const QString& done : paymentsDone)
        if (!payments.contains(done)) {
            std::fprintf(stderr, "payment %s answered and is missing\n", qPrintable(done));
            ++faults;
        }
    // Every shipment that answered is there under its number, and no number is there twice.
    QHash<int, int> numbers;
    QHash<int, QString> shippedOrder;
    for (const TShipment& s : reg->Shipments()) {
        ++numbers[s.number];
        shippedOrder[s.number] = s.orderCode;
    }
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        if (it.value() != 1) {
            std::fprintf(stderr, "shipment number %d given %d times\n", it.key(), it.value());
            ++faults;
        }
    for (auto it = shipmentsDone.cbegin(); it != shipmentsDone.cend(); ++it)
        if (shippedOrder.value(it.key()) != it.value()) {
            std::fprintf(stderr, "shipment %d of order %s answered and is missing\n", it.key(), qPrintable(it.value()));
            ++faults;
        }
    qint32 counter = reg->LastOrderNumber();
    reg->Close();
    std::printf("journal records applied at start %lld, buyers %lld, orders %lld, order rows %d, payments %lld, "
                "shipments %lld, counter %d, faults %d\n",
                pending, buyersDone.size(), orderLines.size(), used, paymentsDone.size(), shipmentsDone.size(), counter,
                faults);
    return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    IgnoreBrokenPipe();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QStringList args = app.arguments();
    try {
        if (args.size() == 6 && args[1] == "act")
            return act(args[2], args[3], args[4], args[5].toInt());
        if (args.size() == 4 && args[1] == "verify")
            return verify(args[2], args[3]);
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 3;
    }
    std::fprintf(stderr, "usage: register_actions act REGISTER LOG ROUND COUNT | verify REGISTER LOG\n");
    return 2;
}
