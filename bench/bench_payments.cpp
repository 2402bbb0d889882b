// What the manager waits for with the day's payments, from a real start of the program, at 100
// buyers / 500 order rows, 5,000 / 20,000 and 20,000 / 65,000, with a bank statement of 5,000
// payments: the statement read, matched and shown in its window, recorded, "Заказы" with what
// each order is paid and shipped, "Долги", 200 shipments recorded. Each run is a process of its own; the first of each action is
// timed apart from the one after it. Prints the medians of a few runs and their ratios to the
// smallest register, measured in one run of this program, with the machine's load.
#include "BenchSupport.h"
#include "RealStart.h"
#include "platform/Cp1251.h"
#include "platform/DataFolder.h"
#include "register/workbook/WorkbookRegister.h"
#include "session/PaymentWork.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "support/OwnSeller.h"
#include "windows/AppSetup.h"
#include "windows/ErrorBoundary.h"
#include "windows/uDebts.h"
#include "windows/uOrders.h"
#include "windows/uStatement.h"

#include <QApplication>
#include <QFile>

#include <cstring>
#include <numeric>
#include <map>

using namespace bench;

namespace {

constexpr int kRuns = 3;
constexpr int kPayments = 5000;


// The statement of the seller's account: payments from the register's buyers (their INN as the
// benchmark's sheets have it), most naming an order's code, some only its sum, some naming
// nothing, a few from strangers and a few sent out.
QByteArray statementFor(const QString& account, const Size& size)
{
    QStringList lines{"1CClientBankExchange", "ВерсияФормата=1.03", "Кодировка=Windows", "ДатаНачала=01.12.2026",
                      "ДатаКонца=31.12.2026", "РасчСчет=" + account, "СекцияРасчСчет", "РасчСчет=" + account,
                      "КонецРасчСчет"};
    const int orders = size.orderRows / 3;
    for (int i = 0; i < kPayments; ++i) {
        const int order = i * 7 % orders + 1;
        const int buyer = (order * 3 - 3) / 3 % 5000 + 1;  // the order's first row names him
        const bool out = i % 97 == 0, stranger = i % 89 == 0;
        const QString purpose = i % 5 == 0 ? QString("Оплата за котлы") : QString("Оплата по счёту № 1%1").arg(order);
        lines << "СекцияДокумент=Платежное поручение" << QString("Номер=%1").arg(i + 1) << "Дата=15.12.2026"
              << QString("Сумма=%1.50").arg(1000 + i) << QString("ПлательщикСчет=%1").arg(out ? account : "40702810000000000777")
              << QString("Плательщик1=%1").arg(companyName(buyer))
              << QString("ПлательщикИНН=%1").arg(stranger ? QString("7700000000") : QString("поле %1-9").arg(buyer))
              << QString("ПолучательСчет=%1").arg(out ? "40702810000000000777" : account) << "ДатаПоступило=16.12.2026"
              << "НазначениеПлатежа=" + purpose << "КонецДокумента";
    }
    lines << "КонецФайла";
    return toCp1251(lines.join("\r\n") + "\r\n");
}

QString statementIn(const QString& data) { return data + "/выписка.txt"; }

struct Run {
    void say(const char* what, double ms) { std::printf("%s\t%.2f\n", what, ms); }
    template <class F>
    void time(const char* what, F&& work)
    {
        say(what, millis(work));
    }

    int go()
    {
        StartedProgram program;
        TSession& session = program.session;
        TfMain& main = program.main;
        const QString statement = statementIn(program.data);
        time("statement read and matched, first", [&] { payment_work::Prepare(session, statement); });
        time("statement read and matched, again", [&] { payment_work::Prepare(session, statement); });
        TfStatement window(session, [&]() -> TfAddCompany& { return main.CompanyDialog(); });
        time("statement shown in its window, first", [&] {
            window.Load(statement);
            window.show();
            QCoreApplication::processEvents();
        });
        window.hide();
        time("statement shown in its window, again", [&] {
            window.Load(statement);
            window.show();
            QCoreApplication::processEvents();
        });
        window.hide();
        payment_work::TPrepared prepared = payment_work::Prepare(session, statement);
        time("statement recorded (\"Провести\")", [&] { payment_work::Record(session, prepared.plan); });
        time("the same statement again, recorded", [&] { payment_work::Record(session, prepared.plan); });

        // Shipments of 200 orders, each of its first line: what "Отгрузить" waits for (its УПД apart).
        const QVector<TOrderSummary> all = program.reg().OrderSummaries();
        std::vector<double> later;
        for (int i = 0; i < 200 && i < all.size(); ++i) {
            TShipment s;
            s.date = QDate(2026, 12, 18);
            s.orderCode = all[i].Code;
            s.orderNumber = all[i].Number;
            s.lines << TShipment::Line{1, "А", "Котёл", 1, "шт."};
            const double ms = millis([&] { program.reg().RecordShipment(s); });
            if (i == 0)
                say("a shipment recorded, first", ms);
            else
                later.push_back(ms);
        }
        say("a shipment recorded, later (mean)", later.empty() ? 0 : std::accumulate(later.begin(), later.end(), 0.0) / later.size());

        TfOrders orders(session);
        for (const char* what : {"\"Заказы\" with payments and shipments, first", "\"Заказы\" with payments and shipments, again"}) {
            time(what, [&] {
                orders.Refresh();
                orders.show();
                QCoreApplication::processEvents();
            });
            orders.hide();
        }
        TfDebts debts(session);
        for (const char* what : {"\"Долги\", first", "\"Долги\", again"}) {
            time(what, [&] {
                debts.Refresh();
                debts.show();
                QCoreApplication::processEvents();
            });
            debts.hide();
        }
        if (auto* book = dynamic_cast<TWorkbookRegister*>(&program.reg()))
            time("store of the run's actions, behind the window", [&] { book->Settle(); });
        main.close();
        return 0;
    }
};

QString prepare(const QString& root, const Size& size)
{
    const QString data = root + QString("/%1-%2").arg(size.buyers).arg(size.orderRows);
    PrepareDataFolder(data, ShippedDataPath());
    UseOwnSeller(data);
    auto office = office::Office::start();
    {
        TDataBase db(registerIn(data), office);
        fillRegister(db, size.buyers, size.orderRows);
        db.Close();
    }
    office->shutdown();
    TParam settings(data);
    settings.LoadSettings();
    QFile file(statementIn(data));
    file.open(QIODevice::WriteOnly);
    file.write(statementFor(settings.Company->settlement_account, size));
    file.close();
    keepFilled(data);
    return data;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--run") == 0) {
        TApplication app(argc, argv);
        SetupApplication(app);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        return Run().go();
    }
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Size sizes[] = {{100, 500}, {5000, 20000}, {20000, 65000}};
    QTemporaryDir root;
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<QString> order;
    std::map<QString, std::vector<double>> figures[3];
    for (int s = 0; s < 3; ++s) {
        const QString data = prepare(root.path(), sizes[s]);
        for (int run = 0; run < kRuns; ++run) {
            restoreFilled(data);
            for (const QString& line : runChild(self, data, {"--run"})) {
                const QStringList parts = line.split('\t');
                if (parts.size() != 2)
                    continue;
                if (std::find(order.begin(), order.end(), parts[0]) == order.end())
                    order.push_back(parts[0]);
                figures[s][parts[0]].push_back(parts[1].toDouble());
            }
        }
    }
    QFile load("/proc/loadavg");
    load.open(QIODevice::ReadOnly);
    std::printf("load (1, 5, 15 min): %s", load.readAll().constData());
    std::printf("a statement of %d payments; medians of %d runs, ms; ratios to 100 buyers / 500 order rows\n",
                kPayments, kRuns);
    std::printf("%48s %10s %10s %7s %10s %7s\n", "", "100/500", "5k/20k", "ratio", "20k/65k", "ratio");
    for (const QString& name : order) {
        const double small = median(figures[0][name]), mid = median(figures[1][name]), big = median(figures[2][name]);
        std::printf("%s %10.1f %10.1f %6.1fx %10.1f %6.1fx\n", name.leftJustified(48).toUtf8().constData(), small, mid,
                    mid / small, big, big / small);
    }
    return 0;
}
