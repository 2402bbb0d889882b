// What the manager waits for, from a real start of the program to the end of its process, at
// 100 buyers / 500 order rows, 5,000 / 20,000 and 20,000 / 65,000: each run is a process of its
// own that starts as the program does (settings, register, offices, main window offscreen), adds
// buyers, saves and reopens orders, opens the windows, makes papers and closes. The first action of
// a run is timed apart from the later ones. Prints the medians of a few runs and their ratios to
// the smallest register, measured in one run of this program, with the machine's load.
#include "BenchSupport.h"
#include "RealStart.h"
#include "orders/OrderJournal.h"
#include "register/BuyerChanges.h"
#include "platform/DataFolder.h"
#include "support/OwnSeller.h"
#include "platform/ProcessSetup.h"
#include "register/workbook/WorkbookRegister.h"
#include "session/Session.h"
#include "windows/AppSetup.h"
#include "windows/ErrorBoundary.h"
#include "windows/PaperMaker.h"
#include "windows/Unit1.h"
#include "windows/uCreateOrder.h"
#include "windows/uBuyers.h"
#include "windows/uOrders.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTextStream>
#include <QTreeView>

#include <cstring>

#include <ctime>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace bench;

namespace {

constexpr int kRuns = 3;

// ---- One run, in a process of its own ----

// The resident memory of the processes this one started (its offices), in MiB.
double officesMemory()
{
    std::map<qint64, qint64> parentOf;
    std::map<qint64, qint64> rss;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parentOf[pid] = fields.value(1).toLongLong();
        rss[pid] = fields.value(21).toLongLong() * ::sysconf(_SC_PAGESIZE);
    }
    qint64 total = 0;
    for (const auto& [pid, bytes] : rss) {
        for (qint64 p = parentOf[pid]; p > 1; p = parentOf.count(p) ? parentOf[p] : 0)
            if (p == ::getpid()) {
                total += bytes;
                break;
            }
    }
    return total / 1048576.0;
}

struct Run {
    Run(qint64 spawnedAt, bool closeAtOnce) : spawnedAt_(spawnedAt), closeAtOnce_(closeAtOnce) {}

    void say(const char* what, double ms) { std::printf("%s\t%.2f\n", what, ms); }

    template <class F>
    void time(const char* what, F&& work)
    {
        say(what, millis(work));
    }

    int go(TApplication& app)
    {
        StartedProgram program;
        TSession& session = program.session;
        TfMain& main = program.main;
        TRegister& reg = program.reg();
        say("start", (monotonicNs() - spawnedAt_) / 1e6);
        if (closeAtOnce_) {
            // Opened by mistake and closed at once: nothing to store.
            std::printf("closing\t%lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
            main.close();
            app.processEvents();
            return 0;
        }

        for (int i = 0; i < 3; ++i)
            time(i == 0 ? "add buyer, first" : "add buyer, later", [&] {
                TCompany c = makeBuyer(int(::getpid()) * 10 + i);
                reg.FindSameBuyer(c);
                c.AppendToDataBase(reg);
            });
        for (int lines : {5, 100})
            for (int i = 0; i < 2; ++i) {
                TOrder o = benchOrder(lines);
                const QByteArray tag = QByteArray("save ") + QByteArray::number(lines) + " lines";
                time((tag + (lines == 5 && i == 0 ? ", first" : ", later")).constData(),
                     [&] { o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber); });
                time((tag + " again").constData(), [&] { o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber); });
            }

        TfCreateOrder& order = main.OrderWindow();
        for (const char* what : {"order window, first", "order window, again"}) {
            time(what, [&] {
                order.show();
                QCoreApplication::processEvents();
            });
            order.hide();
        }
        time("order window, key in buyers' filter", [&] {
            order.findChild<QLineEdit*>("BuyerFilter")->setText("1");
            QCoreApplication::processEvents();
        });

        TfOrders orders(session);
        for (const char* what : {"\"Заказы\", first", "\"Заказы\", again"}) {
            time(what, [&] {
                orders.Refresh();
                orders.show();
                QCoreApplication::processEvents();
            });
            if (std::strstr(what, "first"))
                orders.hide();
        }
        time("\"Заказы\", key in filter", [&] {
            orders.findChild<QLineEdit*>("Filter")->setText("1");
            QCoreApplication::processEvents();
        });

        TfBuyers buyers(session, [&]() -> TfAddCompany& { return main.CompanyDialog(); });
        for (const char* what : {"\"Покупатели\", first", "\"Покупатели\", again"}) {
            time(what, [&] {
                buyers.Refresh();
                buyers.show();
                QCoreApplication::processEvents();
            });
            if (std::strstr(what, "first"))
                buyers.hide();
        }
        time("\"Покупатели\", key in filter", [&] {
            buyers.findChild<QLineEdit*>("Filter")->setText("1");
            QCoreApplication::processEvents();
        });
        // The last buyer corrected: every order row is read to find the orders that follow him.
        time("change a buyer", [&] {
            const TBuyerList list = reg.Buyers();
            const int last = list.Size() - 1;
            TCompany changed = list.At(last);
            changed.phone = "8 (383) 000-00-01";
            ChangeBuyer(reg, list.RowNumber(last), list.Row(last), changed);
        });
        orders.hide();
        TOrder last = benchOrder(5);
        last.Save(reg, last.BuyerName, last.Date, last.ManagerNumber);
        for (const char* what : {"reopen an order, first", "reopen an order, later"})
            time(what, [&] {
                const QVector<QStringList> rows = reg.OrderRows();
                TOrder again = OrderFromRows(rows, last.Code, QString::number(last.Number));
            });

        // The papers' office was started and warmed behind the window at the start; what is left
        // of that, timed apart, is what a paper asked for this early would wait for first.
        time("papers' office ready (what the start left to wait)", [&] { session.DocumentsOffice(); });
        for (TPaper paper : {TPaper::Score, TPaper::Contract})
            for (int i = 0; i < 2; ++i) {
                std::unique_ptr<office::Workbook> score;
                std::unique_ptr<office::TextDocument> contract;
                TCompany buyer;
                const char* name = paper == TPaper::Score ? (i == 0 ? "invoice, first" : "invoice, later")
                                                          : (i == 0 ? "contract, first" : "contract, later");
                time(name, [&] { MakePaper(session, last, buyer, paper, score, contract); });
                if (score)
                    score->close();
                if (contract)
                    contract->close();
            }
        say("offices' memory, MiB", officesMemory());

        // The close of a run whose journal is stored: the store of the burst above is waited for
        // first (the manager who closes at once waits for it too, as the close's store).
        if (auto* book = dynamic_cast<TWorkbookRegister*>(&reg))
            time("store of the run's actions, behind the window", [&] { book->Settle(); });
        // The window closes as the manager closes it; the process ends after the offices.
        std::printf("closing\t%lld\n", static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
        main.close();
        app.processEvents();
        return 0;
    }

    qint64 spawnedAt_;
    bool closeAtOnce_;
};

// ---- The runs, and the table ----


// A data folder whose register holds the size's rows; the register as filled is kept beside it,
// so that every run starts from the same rows.
QString prepare(const QString& root, const Size& size)
{
    const QString data = root + QString("/%1-%2").arg(size.buyers).arg(size.orderRows);
    PrepareDataFolder(data, ShippedDataPath());
    UseOwnSeller(data);
    const QString path = registerIn(data);
    auto office = office::Office::start();
    {
        TDataBase db(path, office);
        fillRegister(db, size.buyers, size.orderRows);
        db.Close();
    }
    // A register this version has used: its catalogue made from its orders (the first change
    // of a register made before the catalogue does that once; bench_catalogue times it).
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(path, office));
        reg.RemoveProducts({QStringLiteral("нет такого товара")});
        reg.Close();
    }
    office->shutdown();
    keepFilled(data);
    return data;
}

// One run: each figure by name, and the close, from the window's close to the process's end.
std::map<QString, double> runOnce(const QString& self, const QString& data, bool closeAtOnce = false)
{
    const qint64 spawned = monotonicNs();
    const QStringList lines =
        runChild(self, data, {closeAtOnce ? "--close-at-once" : "--run", QString::number(spawned)});
    const qint64 ended = monotonicNs();
    std::map<QString, double> figures;
    for (const QString& line : lines) {
        const QStringList parts = line.split('\t');
        if (parts.size() != 2)
            continue;
        if (parts[0] == "closing")
            figures["close → process ended"] = (ended - parts[1].toLongLong()) / 1e6;
        else
            figures[parts[0]] = parts[1].toDouble();
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--run") == 0 || std::strcmp(argv[1], "--close-at-once") == 0)) {
        TApplication app(argc, argv);
        SetupApplication(app);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        return Run(std::atoll(argv[2]), std::strcmp(argv[1], "--close-at-once") == 0).go(app);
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
            for (const auto& [name, ms] : runOnce(self, data)) {
                if (std::find(order.begin(), order.end(), name) == order.end())
                    order.push_back(name);
                figures[s][name].push_back(ms);
            }
            restoreFilled(data);
            const auto atOnce = runOnce(self, data, true);
            figures[s]["closed at once after the start → process ended"].push_back(
                atOnce.count("close → process ended") ? atOnce.at("close → process ended") : 0);
        }
    }
    QFile uptime("/proc/loadavg");
    uptime.open(QIODevice::ReadOnly);
    std::printf("load (1, 5, 15 min): %s", uptime.readAll().constData());
    std::printf("medians of %d runs, ms (memory in MiB); ratios to 100 buyers / 500 order rows\n", kRuns);
    std::printf("%-40s %10s %10s %7s %10s %7s\n", "", "100/500", "5k/20k", "ratio", "20k/65k", "ratio");
    const char* shown[] = {"start", "add buyer, first", "add buyer, later", "save 5 lines, first",
                           "save 5 lines again", "save 5 lines, later", "save 100 lines, later",
                           "save 100 lines again", "reopen an order, first", "reopen an order, later",
                           "order window, first", "order window, again", "order window, key in buyers' filter",
                           "\"Заказы\", first", "\"Заказы\", again", "\"Заказы\", key in filter",
                           "\"Покупатели\", first", "\"Покупатели\", again", "\"Покупатели\", key in filter",
                           "change a buyer", "papers' office ready (what the start left to wait)", "invoice, first",
                           "invoice, later", "contract, first", "contract, later", "store of the run's actions, behind the window",
                           "close → process ended", "closed at once after the start → process ended",
                           "offices' memory, MiB"};
    for (const char* name : shown) {
        const double small = median(figures[0][name]), mid = median(figures[1][name]), big = median(figures[2][name]);
        std::printf("%-40s %10.1f %10.1f %6.1fx %10.1f %6.1fx\n", name, small, mid, mid / small, big, big / small);
    }
    return 0;
}
