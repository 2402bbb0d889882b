// The register on a PostgreSQL server with 5,000 buyers and 100,000 order rows, beside the
// workbook register at 5,000 buyers and 20,000 rows, in one run: adding a buyer, saving a 100-line
// order and saving it again, each timed from the call to its answer (mean and worst of 20 on the
// server, of 5 on the workbook), and the reads the windows make (the order rows read whole the
// first time, then only what changed). The server is a private one on
// this machine, reached through its Unix socket, as the tests start it.
#include "BenchSupport.h"
#include "platform/ProcessSetup.h"
#include "register/server/ServerRegister.h"
#include "register/workbook/WorkbookRegister.h"
#include "support/LocalServer.h"

#include "platform/DataFolder.h"
#include "platform/IniFile.h"
#include "session/Session.h"
#include "windows/uAddCompany.h"
#include "windows/uCreateOrder.h"
#include "windows/uDebts.h"
#include "windows/uOrders.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <vector>

using namespace bench;

namespace {

struct Figures {
    Times addBuyer, save, saveAgain, buyerNames, firstRead, afterChange, unchanged;
};

// The manager's actions on a register, `repeats` times each.
Figures measure(TRegister& reg, int repeats)
{
    Figures f;
    for (int i = 0; i < repeats; ++i)
        f.addBuyer.ms.push_back(millis([&] { reg.AppendBuyer(makeBuyer(i)); }));
    for (int i = 0; i < repeats; ++i) {
        TOrder o = benchOrder(100);
        f.save.ms.push_back(millis([&] { o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber); }));
        f.saveAgain.ms.push_back(millis([&] { o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber); }));
    }
    for (int i = 0; i < std::min(repeats, 5); ++i)
        f.buyerNames.ms.push_back(millis([&] { reg.BuyerNames(); }));
    // What the "Заказы" window reads: the rows and the orders' entries, the first time, again
    // after an order was saved twice (its old rows replaced), and again with nothing changed.
    const auto read = [&] {
        reg.OrderRows();
        reg.OrderSummaries();
    };
    f.firstRead.ms.push_back(millis(read));
    for (int i = 0; i < 5; ++i) {
        TOrder o = benchOrder(100);
        o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber);
        o.Save(reg, o.BuyerName, o.Date, o.ManagerNumber);
        f.afterChange.ms.push_back(millis(read));
        f.unchanged.ms.push_back(millis(read));
    }
    return f;
}

// The windows on the register: "Заказы" opened (the first time, then after an order was saved
// elsewhere, then again), a key typed in its filter, and the order window with its buyers.
void windows(TRegister& changes, const QString& conninfo)
{
    // A run whose settings name the server, opened as the program opens it.
    QTemporaryDir settings;
    PrepareDataFolder(settings.path(), ShippedDataPath());
    TIniFile(settings.filePath("options.ini")).WriteString("register", "connection", conninfo);
    // The day's payments: 5,000 of them, most paying an order, before the windows open.
    QVector<TPayment> paid;
    for (int i = 0; i < 5000; ++i) {
        TPayment p;
        p.date = QDate(2026, 12, 16);
        p.sum = 100000 + i;
        p.documentSum = p.sum;
        p.payer = companyName(i % 5000 + 1);
        p.payerInn = QString("поле %1-9").arg(i % 5000 + 1);
        p.payerAccount = "40702810000000000777";
        p.document = QString::number(i + 1);
        p.documentDate = QDate(2026, 12, 15);
        p.orderCode = i % 5 == 0 ? QString() : QString("1%1").arg(i * 7 % 30000 + 1);
        p.recordedAt = QDateTime(QDate(2026, 12, 17), QTime(9, 0));
        paid << p;
    }
    const double recorded = millis([&] { changes.RecordPayments(paid); });
    TSession session(settings.path());
    const double start = millis([&] { session.Load(); });
    TfOrders orders(session);
    const auto open = [&] {
        return millis([&] {
            orders.Refresh();
            orders.show();
            QCoreApplication::processEvents();
        });
    };
    const double first = open();
    orders.hide();
    TOrder o = benchOrder(5);
    o.Save(changes, o.BuyerName, o.Date, o.ManagerNumber);
    const double changed = open();
    orders.hide();
    const double again = open();
    const double key = millis([&] {
        orders.findChild<QLineEdit*>("Filter")->setText("1");
        QCoreApplication::processEvents();
    });
    orders.hide();
    TfAddCompany company(session);
    TfCreateOrder order(session, [&]() -> TfAddCompany& { return company; });
    const double orderWindow = millis([&] {
        order.show();
        QCoreApplication::processEvents();
    });
    order.hide();
    const double orderAgain = millis([&] {
        order.show();
        QCoreApplication::processEvents();
    });
    order.hide();
    TfDebts debts(session);
    const auto debtsOpen = [&] {
        return millis([&] {
            debts.Refresh();
            debts.show();
            QCoreApplication::processEvents();
        });
    };
    const double debtsFirst = debtsOpen();
    debts.hide();
    const double debtsAgain = debtsOpen();
    std::printf("opened in %.0f ms (behind the window); \"Заказы\" window (with 5,000 payments): first %.1f ms, after another manager's save %.1f ms, again %.1f ms, a key in "
                "its filter %.1f ms; the order window %.1f ms, again %.1f ms\n",
                start, first, changed, again, key, orderWindow, orderAgain);
    std::printf("5,000 payments recorded in %.0f ms; \"Долги\" first %.1f ms, again %.1f ms\n", recorded, debtsFirst,
                debtsAgain);
    session.End();
}

void line(const char* what, const Times& server, const Times& book)
{
    std::printf("%-40s %8.2f ms %8.2f ms %10.2f ms %8.2f ms\n", what, server.mean(), server.worst(), book.mean(),
                book.worst());
}

}  // namespace

int main(int argc, char** argv)
{
    GrowHeapInLargeSteps();  // as the program starts
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    constexpr int kBuyers = 5000;

    // Commits synced to the disk, as on a real server.
    LocalServer server(true);
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    const QString conninfo = server.NewDatabase();
    TServerRegister onServer(conninfo);
    // The same rows the workbook benchmark writes, 100,000 order rows of them.
    const TRegisterSheets sheets = benchSheets(kBuyers, 100000);
    const double filled = millis([&] { onServer.Fill(sheets); });
    const Figures s = measure(onServer, 20);
    std::printf("server, 100,000 order rows: ");
    windows(onServer, conninfo);
    onServer.Close();

    RegisterFile file;
    auto office = office::Office::start();
    TWorkbookRegister book(std::make_unique<TDataBase>(file.path, office));
    fillRegister(book.DataBase(), kBuyers, 20000);
    book.Save();
    book.BuyerNames();  // the copy read once, as at the start
    const Figures w = measure(book, 5);
    const double behind = millis([&] { book.Settle(); });
    book.Close();
    office->shutdown();

    std::printf("server: %d buyers, 100,000 order rows (loaded in %.0f ms); workbook: %d buyers, 20,000 rows\n",
                kBuyers, filled, kBuyers);
    std::printf("%-40s %11s %11s %13s %11s\n", "call to answer", "server", "worst", "workbook", "worst");
    line("adding a buyer", s.addBuyer, w.addBuyer);
    line("saving a 100-line order", s.save, w.save);
    line("saving it again", s.saveAgain, w.saveAgain);
    line("the buyers' names (order window)", s.buyerNames, w.buyerNames);
    line("\"Заказы\" rows and entries, first read", s.firstRead, w.firstRead);
    line("  again after an order saved twice", s.afterChange, w.afterChange);
    line("  again, nothing changed", s.unchanged, w.unchanged);
    std::printf("the workbook's office still stored for %.0f ms after its last answer\n", behind);
    const double worst = std::max({s.addBuyer.worst(), s.save.worst(), s.saveAgain.worst()});
    std::printf("slowest action on the server: %.2f ms (%s 50 ms)\n", worst, worst < 50 ? "under" : "OVER");
    return 0;
}
