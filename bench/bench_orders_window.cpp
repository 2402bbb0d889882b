// The "Заказы" window at 65,000 order rows: from the click to the list shown, read from the
// register's copy in memory, against reading the orders sheet from the office in one block (what
// the window would cost without the copy), and a key typed in its filter; then the order window at
// 20,000 buyers. Prints the times and their ratios, measured in one run.
#include "BenchSupport.h"
#include "orders/OrderJournal.h"
#include "register/workbook/WorkbookRegister.h"
#include "session/Session.h"
#include "windows/uAddCompany.h"
#include "windows/uCreateOrder.h"
#include "windows/uOrders.h"

#include <QApplication>
#include <QLocale>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>

using namespace bench;

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    constexpr int kRows = 65000;
    auto office = office::Office::start();
    RegisterFile file;
    {
        QTemporaryDir settings;
        TSession session(settings.path());
        auto reg = std::make_unique<TWorkbookRegister>(std::make_unique<TDataBase>(file.path, office));
        fillRegister(reg->DataBase(), 20000, kRows);
        reg->Settle();
        TWorkbookRegister& registerRef = *reg;
        session.UseRegister(std::move(reg));
        registerRef.BuyerNames();  // the copy read once, as at the start

        TfOrders window(session);
        const double shown = millis([&] {
            window.Refresh();
            window.show();
            QCoreApplication::processEvents();
        });
        const int listed = window.findChild<QTreeView*>("List")->model()->rowCount();
        double key = millis([&] {
            window.findChild<QLineEdit*>("Filter")->setText("1");
            QCoreApplication::processEvents();
        });
        window.hide();
        double summary = 0;
        const double again = millis([&] {
            window.Refresh();
            window.show();
            QCoreApplication::processEvents();
        });
        summary = millis([&] { SummarizeOrders(registerRef.OrderRows()); });
        const double fromOffice = millis([&] { registerRef.DataBase().GetBlock(1, 1, 2, 13, kRows); });
        window.hide();
        std::printf("orders window, %d order rows, %d orders listed\n", kRows, listed);
        std::printf("%-44s %10.1f ms\n", "opened (click to list shown), first time", shown);
        std::printf("%-44s %10.1f ms\n", "opened again", again);
        std::printf("%-44s %10.1f ms\n", "  of which one entry per order", summary);
        std::printf("%-44s %10.1f ms\n", "a key typed in its filter", key);
        std::printf("%-44s %10.1f ms  (%.1fx the window)\n", "the orders sheet read from the office", fromOffice,
                    fromOffice / again);

        // The order window's buyer list, read from the list as the view shows it: its opening, the
        // first key typed in its filter (the filter's texts made then) and a later one, with every
        // line measured alike (as the window does) and line by line.
        TfAddCompany company(session);
        TfCreateOrder order(session, [&]() -> TfAddCompany& { return company; });
        auto* buyers = order.findChild<QListView*>("ListCompany");
        auto* filter = order.findChild<QLineEdit*>("BuyerFilter");
        const auto type = [&](const QString& text) {
            return millis([&] {
                filter->setText(text);
                QCoreApplication::processEvents();
            });
        };
        const double first = millis([&] {
            order.show();
            QCoreApplication::processEvents();
        });
        const double firstKey = type("1");
        order.hide();
        order.CurrentOrder.reset();
        double opened[2] = {0, 0}, typed[2] = {0, 0};
        for (int uniform : {1, 0}) {
            buyers->setUniformItemSizes(uniform == 1);
            opened[uniform] = millis([&] {
                order.show();
                QCoreApplication::processEvents();
            });
            type("1");
            typed[uniform] = type("12");
            order.hide();
            order.CurrentOrder.reset();
        }
        std::printf("order window, %d buyers: opened first %.1f ms, again %.1f ms (line by line %.1f ms, %.1fx); "
                    "first key in the filter %.1f ms, a later key %.1f ms (line by line %.1f ms, %.1fx)\n",
                    int(registerRef.BuyerNames().size()), first, opened[1], opened[0], opened[0] / opened[1], firstKey,
                    typed[1], typed[0], typed[0] / typed[1]);
        session.End();
    }
    office->shutdown();
    return 0;
}
