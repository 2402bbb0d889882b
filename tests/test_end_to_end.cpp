// The whole road of an order through the real windows, from the main window of a laid-out
// program folder to the register and the two papers.
#include "register/WorkbookRegister.h"
#include "session/Session.h"
#include "office/Office.h"
#include "windows/uCreateOrder.h"
#include "platform/Formats.h"
#include "register/uDataBase.h"
#include "windows/Unit1.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {


std::function<void(QDialog&)> line(const QString& name, const QString& amount, const QString& price)
{
    return [=](QDialog& d) {
        type(d, "article", "А-" + amount);
        type(d, "product", name);
        type(d, "amount", amount);
        type(d, "cost", price);
        type(d, "costFirstIgnition", "4500");
        type(d, "power", "25");
        click(d, "bOk");
    };
}

TEST(EndToEnd, AnOrderFromTheMainWindowToThePapers)
{
    QTemporaryDir folder;
    LayOutProgramFolder(folder.path());
    MessageRecorder boxes;
    ModalScripts windows;
    QString code;
    windows
        .then([](QDialog& company) {
            type(company, "name", "ООО \"Покупатель\"");
            type(company, "inn", "0012345673");
            type(company, "actualaddress", "г. Энск, ул. Лесная, 1");
            child<QComboBox>(company, "postrepresentative")->setCurrentIndex(0);
            click(company, "add");
        })
        .then([&](QDialog& order) {
            auto* window = static_cast<TfCreateOrder*>(&order);
            child<QListWidget>(order, "ListCompany")->setCurrentRow(0);
            click(order, "bAddProduct");
            click(order, "bAddProduct");
            click(order, "bAddProduct");
            auto* lines = child<QTreeWidget>(order, "ListView1");
            lines->setCurrentItem(lines->topLevelItem(1));
            click(order, "bDeleteProduct");
            Screenshot(order, "order-window");
            click(order, "add");
            click(order, "add");
            click(order, "Button2");
            click(order, "Button1");
            code = window->CurrentOrder->Code;

            ASSERT_TRUE(window->LastScore && window->LastContract);
            auto& score = *window->LastScore;
            EXPECT_EQ(score.cellInfo(0, 1, 21).number, 1);  // B22
            EXPECT_EQ(score.cellInfo(0, 1, 22).number, 2);  // B23: numbered on the paper
            EXPECT_EQ(score.cellInfo(0, 7, 22).text, "Горелка");
            EXPECT_DOUBLE_EQ(score.cellInfo(0, 49, 21).number, 148500);
            const auto extent = score.usedExtent(0);
            QString all;
            for (const QStringList& row : score.readBlock(0, 0, 0, extent.columns, extent.rows))
                all += row.join('|') + "\n";
            EXPECT_TRUE(all.contains("Счёт на оплату № " + code + " от " + QDate::currentDate().toString("dd.MM.yyyy")))
                << all.toStdString();
            EXPECT_TRUE(all.contains("ООО \"Покупатель\", г. Энск, ул. Лесная, 1")) << all.toStdString();
            EXPECT_TRUE(all.contains("Всего наименований 2, на сумму " + FormatMoney(150500) + " руб."))
                << all.toStdString();
            EXPECT_TRUE(all.contains("Сто пятьдесят тысяч пятьсот рублей 00 копеек")) << all.toStdString();
            auto& contract = *window->LastContract;
            EXPECT_EQ(contract.count("![^!]+!", true), 0);
            EXPECT_GT(contract.count("ДОГОВОР КУПЛИ-ПРОДАЖИ № " + code), 0);
            EXPECT_GT(contract.count("0012345673"), 0);
            EXPECT_GT(contract.count("Котёл твердотопливный"), 0);
            EXPECT_GT(contract.count("Горелка"), 0);  // every live line in the table of goods
            EXPECT_EQ(contract.count("3250,5"), 0);  // the deleted line's price
            score.close();
            contract.close();
        })
        .then(line("Котёл твердотопливный", "1", "148500"))
        .then(line("Дымоход", "4", "3250,5"))
        .then(line("Горелка", "2", "1000"));

    TSession session(folder.path());
    session.SetDocumentsOffice(SharedOffice());
    TfMain main(session);
    ASSERT_TRUE(main.WaitForRegister());
    Screenshot(main, "main-window");
    click(main, "addCompany");
    click(main, "Button2");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(windows.shown, (QStringList{"Добавить компанию", "Создать заказ", "Добавить продукт", "Добавить продукт",
                                          "Добавить продукт"}));

    TDataBase& db = static_cast<TWorkbookRegister*>(session.Register())->DataBase();
    const QStringList buyer = db.GetRow(1);
    EXPECT_EQ(buyer[0], "1");
    EXPECT_EQ(buyer[1], "ООО \"Покупатель\"");
    EXPECT_EQ(buyer[3], "Директор");
    EXPECT_EQ(db.FirstFreeRow(1), 2);
    EXPECT_EQ(db.GetCell(1, 1, 3), "1");
    EXPECT_EQ(code.left(5), "1" + QDate::currentDate().toString("ddMM"));
    EXPECT_EQ(db.GetColumn(1, 1, 2), (QStringList{"1", "1"}));
    EXPECT_EQ(db.GetColumn(5, 1, 2), (QStringList{"Котёл твердотопливный", "Горелка"}));
    EXPECT_EQ(db.GetColumn(13, 1, 2), (QStringList{code, code}));
    EXPECT_EQ(db.GetCell(10, 2, 2), "1000");
    EXPECT_EQ(db.GetCell(8, 2, 2), "2");

    // The order found again from the main window's "Заказы", opened, and saved in place.
    windows.then([&](QDialog& orders) {
               EXPECT_EQ(orders.windowTitle(), "Заказы");
               child<QLineEdit>(orders, "Filter")->setText("покупат");
               Screenshot(orders, "orders-window");
               click(orders, "bOpen");
           })
        .then([&](QDialog& order) {
            auto* window = static_cast<TfCreateOrder*>(&order);
            EXPECT_EQ(window->CurrentOrder->Code, code);
            EXPECT_EQ(window->CurrentOrder->ProductCount(), 2);
            click(order, "add");
        });
    click(main, "bOrders");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(static_cast<TWorkbookRegister*>(session.Register())->DataBase().GetColumn(13, 1, 2),
              (QStringList{code, code}));
    main.close();
    EXPECT_EQ(session.Register(), nullptr);

    // All of it reached the register's file.
    TDataBase reopened(folder.filePath("documents/база_данных.xls"), SharedOffice());
    EXPECT_EQ(reopened.GetColumn(13, 1, 2), (QStringList{code, code}));
    EXPECT_EQ(reopened.GetCell(2, 1, 1), "ООО \"Покупатель\"");
}

}  // namespace
