// The "Продажи" window as the manager meets it: opened (the register's order rows read, the
// figures summed, the chart and the table shown), then the period and the grouping changed, on a
// workbook register of 100 buyers / 500 order rows and of 20,000 / 65,000, and on a server
// register of 100,000 order rows. The orders are spread over two years and sell 2,000 products (a
// dealer's whole range). Prints medians and the slowest of a few tries, and the ratios to the
// smallest register measured in this one run.
#include "BenchSupport.h"
#include "office/Office.h"
#include "platform/Formats.h"
#include "platform/ProcessSetup.h"
#include "register/server/ServerRegister.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"
#include "session/Session.h"
#include "support/LocalServer.h"
#include "windows/ErrorBoundary.h"
#include "windows/uSales.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <map>

using namespace bench;

namespace {

constexpr int kTries = 7;

struct Figures {
    std::map<std::string, std::vector<double>> ms;
};

// The window is made once, as the main window keeps it, and opened again and again: as it finds
// the register, and after an order was saved (its rows are read anew then).
Figures measure(TSession& session)
{
    Figures f;
    TfSales window(session);
    const auto open = [&](const char* what) {
        f.ms[what].push_back(millis([&] {
            window.Refresh();
            window.show();
            QCoreApplication::processEvents();
        }));
    };
    for (int i = 0; i < kTries; ++i) {
        open(i == 0 ? "window opens, first" : "window opens, nothing saved since");
        auto* period = window.findChild<QComboBox*>("Period");
        auto* grouping = window.findChild<QComboBox*>("Grouping");
        for (int p : {3, 0, 1, 2, 4}) {
            f.ms["period changed"].push_back(millis([&] {
                period->setCurrentIndex(p);
                QCoreApplication::processEvents();
            }));
        }
        for (int g : {1, 2, 3, 0}) {
            f.ms[g == 3 ? "grouping: by product" : "grouping: by month, manager, buyer"].push_back(millis([&] {
                grouping->setCurrentIndex(g);
                QCoreApplication::processEvents();
            }));
        }
        window.hide();
        TOrder order = benchOrder(5);
        order.Save(*session.Register(), order.BuyerName, order.Date, order.ManagerNumber);
        open("window opens, an order saved since");
        window.hide();
    }
    return f;
}

// The benchmarks' register with its orders over 2025 and 2026 and lines of 2,000 products.
TRegisterSheets salesSheets(int buyers, int orderRows)
{
    TRegisterSheets sheets = benchSheets(buyers, orderRows);
    for (int r = 0; r < sheets.orders.size(); ++r) {
        QStringList& row = sheets.orders[r];
        const int order = r / 3;
        row[1] = FormatShortDate(QDate(2025, 1, 1).addDays(order * 730 / std::max(1, orderRows / 3)));
        row[3] = QString("ZT-%1").arg(r * 7919 % 2000);
        row[4] = QString("Котёл %1 кВт, модель %2").arg(10 + r % 90).arg(r * 7919 % 2000);
    }
    return sheets;
}

Figures onWorkbook(const QString& root, int buyers, int orderRows, const std::shared_ptr<office::Office>& office)
{
    const QString path = root + QString("/register-%1.xls").arg(orderRows);
    QFile::copy(QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/база_данных.xls", path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        TDataBase db(path, office);
        fillRegister(db, salesSheets(buyers, orderRows));
        db.Close();
    }
    TSession session(root);
    session.UseRegister(std::make_unique<TWorkbookRegister>(std::make_unique<TDataBase>(path, office)));
    session.SetDocumentsOffice(office);
    Figures f = measure(session);
    session.End();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    GrowHeapInLargeSteps();  // as the program starts
    TApplication app(argc, argv);
    QTemporaryDir root;
    auto office = office::Office::start();
    const Figures small = onWorkbook(root.path(), 100, 500, office);
    const Figures big = onWorkbook(root.path(), 20000, 65000, office);
    Figures server;
    {
        LocalServer local(true);
        const QString conninfo = local.NewDatabase();
        {
            TServerRegister reg(conninfo);
            reg.Fill(salesSheets(20000, 100000));
        }
        TSession session(root.path());
        session.UseRegister(std::make_unique<TServerRegister>(conninfo));
        // The program's start reads the order rows behind the window (for "Заказы").
        session.Register()->OrderSummaries();
        session.SetDocumentsOffice(office);
        server = measure(session);
        session.End();
    }
    office->shutdown();

    QFile load("/proc/loadavg");
    load.open(QIODevice::ReadOnly);
    std::printf("load (1, 5, 15 min): %s", load.readAll().constData());
    std::printf("medians (slowest) of %d tries, ms; ratios to 100 buyers / 500 order rows\n", kTries);
    std::printf("%-38s %16s %16s %7s %16s %7s\n", "", "workbook 500", "workbook 65k", "ratio", "server 100k", "ratio");
    for (const char* name : {"window opens, first", "window opens, nothing saved since",
                             "window opens, an order saved since", "period changed",
                             "grouping: by month, manager, buyer", "grouping: by product"}) {
        const auto cell = [&](Figures& f) {
            const auto& v = f.ms[name];
            return QString("%1 (%2)").arg(median(v), 0, 'f', 1).arg(v.empty() ? 0 : *std::max_element(v.begin(), v.end()), 0, 'f', 1);
        };
        const double s = median(small.ms.at(name)), b = median(big.ms.at(name)), v = median(server.ms.at(name));
        std::printf("%-38s %16s %16s %6.1fx %16s %6.1fx\n", name, cell(const_cast<Figures&>(small)).toUtf8().constData(),
                    cell(const_cast<Figures&>(big)).toUtf8().constData(), b / s,
                    cell(server).toUtf8().constData(), v / s);
    }
    return 0;
}
