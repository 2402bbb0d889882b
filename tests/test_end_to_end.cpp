// The whole road of an order through the real windows, from the main window of a laid-out
// program folder to the register and the two papers.
#include "register/workbook/WorkbookRegister.h"
#include "session/Session.h"
#include "office/Office.h"
#include "windows/uCreateOrder.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/workbook/uDataBase.h"
#include "windows/Unit1.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "document_generation/uDocuments.h"
#include "orders/OrderJournal.h"
#include "orders/uOrder.h"
#include "platform/ProcessSetup.h"

#include <gtest/gtest.h>

#include <clocale>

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
    UseOwnSeller(folder.path());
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
            ChooseRow(child<QListView>(order, "ListCompany"), 0);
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
            EXPECT_EQ(score.cellInfo(0, 49, 21).text, FormatMoney(148500));  // "148 500,00"
            const auto extent = score.usedExtent(0);
            QString all;
            for (const QStringList& row : score.readBlock(0, 0, 0, extent.columns, extent.rows))
                all += row.join('|') + "\n";
            EXPECT_TRUE(all.contains("Счёт на оплату № " + code + " от " + QDate::currentDate().toString("dd.MM.yyyy")))
                << all.toStdString();
            EXPECT_TRUE(all.contains("ООО \"Покупатель\", ИНН 0012345673, г. Энск, ул. Лесная, 1")) << all.toStdString();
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

// A logout (what the termination signal does) with an edited order open: the order is saved when
// it can be, else kept and offered at the next start; no question is asked of nobody.
TEST(EndToEnd, ALogoutKeepsTheOpenOrder)
{
    QTemporaryDir folder;
    LayOutProgramFolder(folder.path());
    MessageRecorder boxes;
    const QString registerPath = folder.filePath("documents/база_данных.xls");
    // Runs the program once: the order window opened from the main window, `inside` acting in it
    // before the session ends.
    auto run = [&](std::function<void(QDialog&)> inside) {
        TSession session(folder.path());
        session.SetDocumentsOffice(SharedOffice());
        TfMain main(session);
        ASSERT_TRUE(main.WaitForRegister());
        static_cast<TWorkbookRegister*>(session.Register())
            ->DataBase()
            .SetRows(1, 1, 1, {{"1", "ООО Тепло", "", "", "", "", "", "", "1111111111"}});
        ModalScripts windows;
        Answers none{};
        windows.then(inside).then(line("Котёл", "3", "100"));
        QCoreApplication::processEvents();  // the start's own offers
        click(main, "Button2");
        EXPECT_FALSE(main.isVisible());
        EXPECT_EQ(session.Register(), nullptr);  // stored and closed
    };
    run([](QDialog& order) {
        ChooseRow(child<QListView>(order, "ListCompany"), 0);
        click(order, "bAddProduct");
        static_cast<TfMain*>(order.parentWidget())->EndSession();
    });
    EXPECT_EQ(TDataBase(registerPath, SharedOffice()).GetColumn(5, 1, 2), QStringList{"Котёл"});
    run([](QDialog& order) {
        click(order, "bAddProduct");  // no buyer: it cannot be saved
        static_cast<TfMain*>(order.parentWidget())->EndSession();
    });
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // The next start offers it; the window shows it unsaved.
    TSession session(folder.path());
    session.SetDocumentsOffice(SharedOffice());
    ModalScripts windows;
    Answers answers{TAnswer::Yes, TAnswer::No};
    windows.then([](QDialog& order) {
        EXPECT_EQ(child<QTreeWidget>(order, "ListView1")->topLevelItem(0)->text(1), "Котёл");
        order.reject();  // asked; "Нет": the manager let it go
    });
    TfMain main(session);
    ASSERT_TRUE(main.WaitForRegister());
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.shown, QStringList{"Создать заказ"});
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_TRUE(answers.asked[0].contains("строк: 1")) << answers.asked[0].toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("черновик_заказа.json")));
    main.close();
    EXPECT_EQ(TDataBase(registerPath, SharedOffice()).GetColumn(5, 1, 2), QStringList{"Котёл"});
}

// A machine's locale as the program meets it: Qt's default and the C library's.
struct MachineLocale {
    const char* name;
    const char* qt;  // what QLocale::system() gives there
    const char* c;   // LC_ALL
};
const MachineLocale kRu{"ru_RU", "ru_RU", "ru_RU.UTF-8"}, kEn{"en_US", "en_US", "en_US.UTF-8"},
    kCUtf8{"C.UTF-8", "C", "C.UTF-8"}, kNone{"no LANG", "C", "C"};

// Runs `work` as if on a machine with that locale, whatever the program sets for itself.
template <class Work>
void underLocale(const MachineLocale& l, Work work)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QString::fromLatin1(l.qt)));
    std::setlocale(LC_ALL, l.c);
    work();
    std::setlocale(LC_ALL, before.c_str());
    UseRussianFormats();
}

// The register on the shared office, as a run of the program opens it.
struct Opened {
    explicit Opened(const QString& folder) : session(folder)
    {
        session.Settings().LoadSettings();
        session.UseRegister(std::make_unique<TWorkbookRegister>(
            std::make_unique<TDataBase>(folder + "/documents/база_данных.xls", SharedOffice())));
        session.SetDocumentsOffice(SharedOffice());
    }
    QVector<QStringList> orderCells() { return session.Register()->OrderRows(); }
    // Both papers of the order as their texts: the invoice's cells, the contract's tables.
    QStringList papers(TOrder& order)
    {
        TCompany buyer = *session.Register()->FindBuyer(order.BuyerName);
        TDocument document(order, *session.Settings().Company, buyer, session.Papers());
        document.MakeScore();
        document.MakeContract();
        QStringList texts;
        const auto extent = document.ExcelApp->usedExtent(0);
        for (const QStringList& row : document.ExcelApp->readBlock(0, 0, 0, extent.columns, extent.rows))
            texts << row.join('|');
        for (const auto& table : document.WordApp->tableTexts())
            for (const QStringList& row : table)
                texts << row.join('|');
        document.ExcelApp->close();
        document.WordApp->close();
        return texts;
    }
    TSession session;
};

// Orders with kopecks saved on one machine and read, saved again and printed on another: nothing
// changes value (an American locale once read 148 500,50 as 0 and saved the 0 back).
TEST(EndToEnd, WhatIsKeptReadsTheSameUnderEveryLocale)
{
    const std::pair<MachineLocale, MachineLocale> pairs[] = {
        {kRu, kEn}, {kEn, kRu}, {kRu, kCUtf8}, {kCUtf8, kRu}, {kRu, kNone}, {kNone, kRu},
    };
    for (const auto& [writer, reader] : pairs) {
        SCOPED_TRACE(std::string(writer.name) + " → " + reader.name);
        QTemporaryDir folder;
        LayOutProgramFolder(folder.path());
        QVector<QStringList> written;
        QStringList printed;
        QString code;
        underLocale(writer, [&] {
            Opened run(folder.path());
            TCompany buyer;
            buyer.name = "ООО \"Покупатель\"";
            run.session.Register()->AppendBuyer(buyer);
            TOrder order;
            order.AddProduct("КТ-25", "Котёл", "25", "нет", 1, "шт.", 148500.5, 1500.25, "Россия");
            order.AddProduct("ДМ-150", "Дымоход", "", "нет", 4, "м", 3250.75, 0, "");
            order.Save(*run.session.Register(), buyer.name, QDate(2026, 12, 17), 1);
            code = order.Code;
            written = run.orderCells();
            printed = run.papers(order);
            run.session.End();
        });
        // Kept in the one form every machine reads.
        ASSERT_EQ(written.size(), 2);
        EXPECT_EQ(written[0].mid(0, 3), (QStringList{"1", "17.12.2026", "ООО \"Покупатель\""}));
        EXPECT_EQ(written[0].mid(7, 4), (QStringList{"1", "шт.", "148500,5", "1500,25"}));
        EXPECT_EQ(written[1][9], "3250,75");
        EXPECT_TRUE(printed.join('\n').contains("Счёт на оплату № " + code + " от 17.12.2026"));
        EXPECT_TRUE(printed.join('\n').contains(FormatMoney(161503.5)));

        underLocale(reader, [&] {
            Opened run(folder.path());
            const QVector<TOrderSummary> listed = SummarizeOrders(run.session.Register()->OrderRows());
            ASSERT_EQ(listed.size(), 1);
            EXPECT_EQ(listed[0].Date, "17.12.2026");
            EXPECT_DOUBLE_EQ(listed[0].Total, 161503.5);
            TOrder order = OrderFromRows(run.session.Register()->OrderRows(), code, "1");
            EXPECT_EQ(order.Date, QDate(2026, 12, 17));
            EXPECT_DOUBLE_EQ(order.GetProduct(0).Price, 148500.5);
            EXPECT_DOUBLE_EQ(order.GetProduct(0).FirstIgnitionCost, 1500.25);
            // Saved again and printed again, as making a paper from the order window does.
            order.Save(*run.session.Register(), order.BuyerName, order.Date, 1);
            EXPECT_EQ(run.orderCells(), written);
            EXPECT_EQ(run.papers(order), printed);
            run.session.End();
        });
        Opened after(folder.path());
        EXPECT_EQ(after.orderCells(), written);
        after.session.End();
    }
}

// A stored value that does not read stops the action with the order, the line and the text
// named; nothing is written back.
TEST(EndToEnd, AnUnreadableStoredValueIsNamedNeverTakenAsZero)
{
    const QStringList good{"3", "17.12.2026", "ООО Тепло", "А", "Котёл", "", "нет", "2", "шт.", "1000,5", "0", "", "1171223"};
    struct Case {
        int column;  // from 0
        const char* text;
        const char* what;
    } cases[] = {
        {9, "12,3,4", "цена"},  {9, "", "цена"},  {7, "два", "количество"},
        {10, "abc", "стоимость первого розжига"}, {1, "вчера", "дата"},
    };
    for (const Case& c : cases) {
        QStringList bad = good;
        bad[c.column] = QString::fromUtf8(c.text);
        const QVector<QStringList> rows{bad, good};
        try {
            OrderFromRows(rows, "1171223", "3");
            ADD_FAILURE() << "read: " << c.text;
        } catch (const AppError& e) {
            EXPECT_EQ(e.text(), QString("Заказ № 1171223, строка 1: %1 «%2» в базе данных не читается. С заказом "
                                        "ничего не сделано, в базе ничего не изменено: исправьте это значение в базе "
                                        "данных.")
                                    .arg(QString::fromUtf8(c.what), QString::fromUtf8(c.text)));
        }
        // The list still shows the order, its total said as unknown rather than too small.
        const QVector<TOrderSummary> listed = SummarizeOrders(rows);
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].TotalKnown, c.column != 7 && c.column != 9) << c.text;  // the total needs these two
    }
}

}  // namespace
