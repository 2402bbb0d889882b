/*
 * Checks the sales figures at three levels: the facts read from order rows, the reports built from
 * those facts, and the window that shows and exports them. Rows go through sales::Read or
 * TFollower::Follow into TFacts, and sales::Build turns these into a TReport for a period, a
 * grouping and a limit on rows. The first test and the window test both fill their registers with
 * SaleDay, so a change to that data shifts the expected numbers in both. The window test also
 * depends on order: the manager, rows and payments are in place before the window is built.
 */
#include "catalogue/PriceList.h"
#include "orders/SalesReport.h"
#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "support/MemoryRegister.h"
#include "support/PaymentScenario.h"
#include "support/TestSupport.h"
#include "windows/Modal.h"
#include "windows/uSales.h"

#include <QChartView>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include <QChart>
#include <QBarCategoryAxis>
#include <QLineSeries>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

using Row = std::tuple<QString, int, double, double>;

// Turns the report's rows into tuples, so that one EXPECT_EQ compares a whole table, the order of
// rows included. The doubles are compared exactly, which works because the expected figures are
// whole numbers that a double holds without rounding.
QVector<Row> rowsOf(const sales::TReport& report)
{
    QVector<Row> rows;
    for (const sales::TRow& r : report.rows)
        rows << Row{r.label, r.orders, r.quantity, r.sum};
    return rows;
}

}  // namespace

TEST(SalesReport, SumsOfASmallRegisterAsWorkedOutByHand)
{
    // The rules alone, in memory: the engines read the same (the server's tests compare them).
    MemoryRegister reg;
    SaleDay(reg);
    // Only manager 7 is given a name here. An empty answer leaves the bare number as the label,
    // which is why the cases below expect "3" beside "7 — Иванов".
    const sales::TFacts facts =
        sales::Read(reg.OrderRows(), [](int number) { return number == 7 ? QString("Иванов") : QString(); });
    // Everything below is built from the facts alone, after the register is closed.
    reg.Close();
    EXPECT_EQ(facts.unreadable, 0);
    // The earliest date of all the rows, well before the period reported below.
    EXPECT_EQ(facts.first, QDate(2025, 1, 3));
    const QDate from(2026, 11, 1), to(2026, 12, 31);
    const struct {
        sales::Grouping by;
        int top;
        QVector<Row> rows;
    } cases[] = {
        {sales::Grouping::Month, 20, {{"Ноябрь 2026", 1, 1, 48500}, {"Декабрь 2026", 2, 4, 175500}}},
        {sales::Grouping::Manager, 20, {{"3", 1, 2, 78500}, {"7 — Иванов", 2, 3, 145500}}},
        {sales::Grouping::Buyer, 20, {{"ООО Тепло", 2, 3, 145500}, {"ИП Семёнов", 1, 2, 78500}}},
        {sales::Grouping::Buyer, 1, {{"ООО Тепло", 2, 3, 145500}, {"Остальные (1)", 1, 2, 78500}}},
        // The article typed in another case is the same product; the deleted chimney sold nothing.
        {sales::Grouping::Product, 20, {{"ZT-20 Котёл Zota 20", 3, 4, 194000}, {"BR-1 Горелка", 1, 1, 30000}}},
    };
    for (const auto& c : cases) {
        // With top = 1 the buyer with the larger sum keeps a row and the other is folded into
        // "Остальные (1)" with its 78500, so the limit shortens the table without losing money
        // from it.
        const sales::TReport report = sales::Build(facts, from, to, c.by, c.top);
        EXPECT_EQ(rowsOf(report), c.rows) << int(c.by);
        // An order counts once here, however many rows it appears in: by product the rows say 3 +
        // 1 = 4, because an order holding both products is counted under each.
        EXPECT_EQ(report.orders, 3);
        // The total does not depend on the grouping: 48500 + 175500 by month, 145500 + 78500 by
        // buyer and 194000 + 30000 by product all give 224000.
        EXPECT_EQ(report.sum, 224000);
    }
    // One day's period: that day's order alone; a period the wrong way round: nothing.
    EXPECT_EQ(sales::Build(facts, QDate(2026, 12, 5), QDate(2026, 12, 5), sales::Grouping::Buyer).sum, 78500);
    EXPECT_TRUE(sales::Build(facts, to, from, sales::Grouping::Month).rows.isEmpty());
    // A quarter grouped by month gives a row for each of its three months.
    EXPECT_EQ(sales::Build(facts, QDate(2025, 1, 1), QDate(2025, 3, 31), sales::Grouping::Month).rows.size(), 3);
}

TEST(SalesReport, PeriodsAndRowsThatDoNotRead)
{
    const QDate today(2026, 2, 17);
    using P = sales::Period;
    // Both ends of the pair belong to the period, and the end is the last day of the month rather
    // than today: 28, as 2026 is not a leap year.
    EXPECT_EQ(sales::PeriodOf(P::ThisMonth, today), std::make_pair(QDate(2026, 2, 1), QDate(2026, 2, 28)));
    EXPECT_EQ(sales::PeriodOf(P::LastMonth, today), std::make_pair(QDate(2026, 1, 1), QDate(2026, 1, 31)));
    // The calendar quarter that today falls in, not the three months before today.
    EXPECT_EQ(sales::PeriodOf(P::Quarter, today), std::make_pair(QDate(2026, 1, 1), QDate(2026, 3, 31)));
    EXPECT_EQ(sales::PeriodOf(P::Year, today), std::make_pair(QDate(2026, 1, 1), QDate(2026, 12, 31)));
    // In January the last month lies in the year before, so both the month and the year have to
    // step back.
    EXPECT_EQ(sales::PeriodOf(P::LastMonth, QDate(2026, 1, 5)), std::make_pair(QDate(2025, 12, 1), QDate(2025, 12, 31)));

    // Rows kept by other locales read as theirs; a row whose quantity or price does not read is
    // counted apart, not as 0.
    const sales::TFacts facts = sales::Read({
        {"1", "12/17/26", "ООО Тепло", "", "Котёл", "", "", "2", "шт.", "100,5", "0", "", "717121"},
        {"2", "17.12.2026", "ООО Тепло", "", "Котёл", "", "", "два", "шт.", "100", "0", "", "717122"},
        {"3", "вчера", "ООО Тепло", "", "Котёл", "", "", "1", "шт.", "100", "0", "", "717123"},
    });
    // The second row is lost by its quantity "два", the third by its date "вчера": a date that
    // does not read leaves a row out just as a number does.
    EXPECT_EQ(facts.unreadable, 2);
    ASSERT_EQ(facts.lines.size(), 1);
    // 2 × 100.5: the comma in "100,5" is read as a decimal separator.
    EXPECT_EQ(facts.lines[0].sum, 201);
    // The manager comes from the last cell, "717121": manager 7, day 17, month 12, order 1.
    EXPECT_EQ(facts.managers, QStringList{"7"});
}

// The window: the chart and the table follow the period and the grouping at once; the table is
// written to a spreadsheet file and the chart to a picture.
// The window's figures follow the register's rows as another manager's saves change them: orders
// deleted, saved again (their rows at the end), a row changed in place, a row that does not read
// going away. Each step gives what a whole read of the same rows gives.
TEST(SalesReport, FollowingTheRowsAsTheyChangeGivesWhatAWholeReadGives)
{
    // Builds a row of 13 cells in the register's column order. The last one joins manager 7, the
    // day, the month and the order number, so order 42 of 02.02.2026 gets "7020242"; the date must
    // therefore be written dd.MM.yyyy, except in the row meant not to read.
    const auto line = [](const QString& number, const QString& date, const QString& buyer, const QString& article,
                         const QString& amount, const QString& price) {
        return QStringList{number, date,   buyer, article, "Котёл " + article, "", "", amount, "шт.", price, "0", "",
                           "7" + date.left(2) + date.mid(3, 2) + number};
    };
    // Forty orders of one to three lines, 80 rows in all. Days stay within 1 to 28, so every date
    // exists in its month; seven buyers repeat, while the article n * 7 + l is different for every
    // line.
    QVector<QStringList> rows;
    for (int n = 1; n <= 40; ++n)
        for (int l = 0; l < 1 + n % 3; ++l)
            rows << line(QString::number(n), QString("%1.%2.2026").arg(1 + n % 28, 2, 10, QChar('0')).arg(1 + n % 12, 2, 10, QChar('0')),
                         QString("ООО \"Покупатель %1\"").arg(n % 7), QString("ZT-%1").arg(n * 7 + l),
                         QString::number(1 + l), QString::number(1000 + n * 37 + l * 11));
    // Orders 1 and 2 take 2 + 3 rows, so index 5 puts the unreadable row between readable ones
    // rather than at an end.
    rows.insert(5, line("41", "не дата", "ООО \"Тепло\"", "ZT-1", "1", "100"));
    // Takes the rows by value, so removing an order leaves the caller's list as it was.
    const auto withoutOrder = [](QVector<QStringList> r, const QString& number) {
        r.removeIf([&](const QStringList& row) { return row.value(0) == number; });
        return r;
    };
    // The steps build on one another: each receives the rows the step before it left, so moving or
    // removing one changes what the later ones meet.
    const struct {
        const char* what;
        std::function<QVector<QStringList>(const QVector<QStringList>&)> change;
    } steps[] = {
        {"nothing", [](const QVector<QStringList>& r) { return r; }},
        {"an order deleted", [&](const QVector<QStringList>& r) { return withoutOrder(r, "3"); }},
        {"an order saved again", [&](const QVector<QStringList>& r) {
             // Order 10 had two lines and comes back as one at the end, with a buyer and an
             // article found nowhere else: its old groups must shrink and new ones appear.
             QVector<QStringList> next = withoutOrder(r, "10");
             next << line("10", "11.11.2026", "ООО \"Другой\"", "ZT-900", "4", "5555");
             return next;
         }},
        {"a new order", [&](const QVector<QStringList>& r) {
             QVector<QStringList> next = r;
             // The date, buyer and articles are those of order 1, so these rows must add to groups
             // that already exist.
             next << line("42", "02.02.2026", "ООО \"Покупатель 1\"", "ZT-7", "2", "7777")
                  << line("42", "02.02.2026", "ООО \"Покупатель 1\"", "ZT-8", "1", "3333");
             return next;
         }},
        {"a row changed in place", [&](const QVector<QStringList>& r) {
             QVector<QStringList> next = r;
             // After the steps above, index 20 is the third line of order 11. Its quantity goes
             // from 3 to 9 while the number of rows and the order numbers stay the same, so only
             // comparing the cells can show the change.
             QStringList changed = next[20];
             changed[7] = "9";
             next[20] = changed;
             return next;
         }},
        {"the row that does not read gone", [&](const QVector<QStringList>& r) { return withoutOrder(r, "41"); }},
    };
    // One follower serves all the steps, since what it carries from one call to the next is what
    // is being tested; the first step gives it its first rows.
    sales::TFollower follower;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        rows = step.change(rows);
        const sales::TFacts& followed = follower.Follow(rows);
        const sales::TFacts whole = sales::Read(rows);
        EXPECT_EQ(followed.unreadable, whole.unreadable);
        EXPECT_EQ(followed.first, whole.first);
        EXPECT_EQ(followed.last, whole.last);
        // The period spans every date that was read and the limit of 1000 exceeds the number of
        // groups, so no difference can hide outside the period or in a row of folded leftovers.
        for (auto by : {sales::Grouping::Month, sales::Grouping::Manager, sales::Grouping::Buyer, sales::Grouping::Product})
            EXPECT_EQ(rowsOf(sales::Build(followed, whole.first, whole.last, by, 1000)),
                      rowsOf(sales::Build(whole, whole.first, whole.last, by, 1000)));
    }
}

// Drives the window through its controls by script, then checks the two files written once it has
// closed.
TEST(SalesWindow, FollowsThePeriodAndGroupingAndWritesTableAndPicture)
{
    ScopedSession run;
    MessageRecorder boxes;
    run.param().ManagerName = "Иванов";
    run.param().ManagerNumber = 7;
    run.session.ManagerChanged();
    SaleDay(run.reg());
    // A row whose price does not read: left out, and counted under the table.
    run.reg().WriteOrderRows({{"9", "10.12.2026", "ООО Тепло", "X-1", "Котёл", "", "", "1", "шт.", "дорого", "0",
                               "", "79999", "", ""}});
    QTemporaryDir files;
    // Taken in order, the table's name first and the picture's second. The refused export in the
    // script must not ask for a file, or it would use up the first name.
    QStringList chosen{files.filePath("продажи.xlsx"), files.filePath("продажи.png")};
    const TFileChooser previous = SetFileChooser([&](bool, const QString&) { return chosen.takeFirst(); });
    // What came in: one payment in the period, one after it.
    TPayment inPeriod = payment_scenario::part("1", 150000, QString());
    TPayment after = payment_scenario::part("2", 99900, QString());
    // Past the period's end of 31.12.2026, so only the first payment may be counted. Amounts are
    // in hundredths: 150000 is shown as 1500 rubles.
    after.date = QDate(2027, 1, 2);
    run.reg().RecordPayments({inPeriod, after});
    TfSales window(run.session);
    window.Refresh();
    ModalScripts windows;
    // Set before ShowModal, which is where the window is shown and the script gets to act on it.
    windows.then([&](QDialog& w) {
        auto* table = child<QTableView>(w, "Table");
        child<QComboBox>(w, "Period")->setCurrentText("Свои даты");
        child<QDateEdit>(w, "From")->setDate(QDate(2026, 11, 1));
        child<QDateEdit>(w, "To")->setDate(QDate(2026, 12, 31));
        // No button is pressed between setting the dates and reading the table.
        EXPECT_EQ(table->model()->rowCount(), 2);
        EXPECT_EQ(table->model()->index(1, 0).data().toString(), "Декабрь 2026");
        EXPECT_EQ(table->model()->index(1, 3).data().toString(), FormatMoney(175500));
        child<QComboBox>(w, "Grouping")->setCurrentText("по менеджерам");
        EXPECT_EQ(table->model()->index(1, 0).data().toString(), "7 — Иванов");
        child<QComboBox>(w, "Grouping")->setCurrentText("по товарам");
        EXPECT_EQ(table->model()->index(0, 0).data().toString(), "ZT-20 Котёл Zota 20");
        QCoreApplication::processEvents();
        Screenshot(w, "sales-window-products");
        // The order with the price "дорого" falls inside the period, yet the count stays at 3
        // orders; it shows only in the closing remark.
        EXPECT_EQ(child<QLabel>(w, "Total")->text(), "За период: заказов 3, сумма " + FormatMoney(224000) +
                                                         " руб.; поступило оплат " + FormatMoney(1500) +
                                                         " руб. Строк заказов, в которых не прочитать дату, количество "
                                                         "или цену: 1 (не учтены).");
        child<QComboBox>(w, "Grouping")->setCurrentText("по месяцам");
        child<QComboBox>(w, "Period")->setCurrentText("Все заказы");
        // Choosing all orders moves the date field itself to the earliest order.
        EXPECT_EQ(child<QDateEdit>(w, "From")->date(), QDate(2025, 1, 3));
        EXPECT_EQ(table->model()->rowCount(), 24);  // every month from January 2025, the empty ones too
        // Months under their bars with their year, short enough not to be cut; the figures
        // grouped; a single month's order count drawn as a point.
        auto* chart = child<QChartView>(w, "Chart")->chart();
        const auto axes = chart->axes(Qt::Horizontal);
        // A failed ASSERT leaves only this script, not the test; here it keeps axes[0] from being
        // read out of an empty list.
        ASSERT_FALSE(axes.isEmpty());
        auto* months = qobject_cast<QBarCategoryAxis*>(axes[0]);
        ASSERT_TRUE(months);
        EXPECT_EQ(months->categories().value(23), "дек 2026");
        EXPECT_TRUE(chart->localizeNumbers());
        EXPECT_EQ(chart->locale().groupSeparator(), RussianFormats().groupSeparator());
        for (QAbstractSeries* series : chart->series())
            if (auto* line = qobject_cast<QLineSeries*>(series))
                EXPECT_TRUE(line->pointsVisible());
        // The first date after the last: said, nothing shown, nothing written.
        child<QDateEdit>(w, "From")->setDate(QDate(2027, 1, 1));
        EXPECT_TRUE(child<QLabel>(w, "Total")->text().startsWith("Период задан наоборот")) << 
            child<QLabel>(w, "Total")->text().toStdString();
        EXPECT_EQ(table->model()->rowCount(), 0);
        click(w, "bExport");
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].second.startsWith("Период задан наоборот"));
        child<QDateEdit>(w, "From")->setDate(QDate(2026, 7, 1));
        // Editing a date by hand takes the period list off "Все заказы".
        EXPECT_EQ(child<QComboBox>(w, "Period")->currentText(), "Свои даты");
        // A change of period puts another chart into the view, so the pointer taken earlier no
        // longer stands for what is shown; the title is read from the view afresh.
        EXPECT_TRUE(chart != child<QChartView>(w, "Chart")->chart());
        EXPECT_TRUE(child<QChartView>(w, "Chart")->chart()->title().startsWith("Продажи с 01.07.2026 по "));
        QCoreApplication::processEvents();
        Screenshot(w, "sales-window");
        click(w, "bExport");
        click(w, "bPicture");
    });
    ShowModal(window);
    // The chooser set above refers to this test's local list, so it must not stay in place after
    // the test ends.
    SetFileChooser(previous);
    // The refused export, then one box each for the table and the picture.
    ASSERT_EQ(boxes.boxes.size(), 3);
    const QVector<QStringList> written = price_list::ReadFile(files.filePath("продажи.xlsx"), SharedOffice(), {});
    ASSERT_EQ(written.size(), 9);  // the title, the headings, six months, the total
    // The file says what it holds.
    EXPECT_TRUE(written[0].value(0).startsWith("Продажи с 01.07.2026 по ")) << written[0].value(0).toStdString();
    EXPECT_TRUE(written[0].value(0).endsWith(", по месяцам"));
    EXPECT_EQ(written[1], (QStringList{"Месяц", "Заказов", "Количество", "Сумма, руб."}));
    // Two heading rows and July to November come first, which puts December at index 7. Months
    // without sales keep their rows in the file.
    EXPECT_EQ(written[7], (QStringList{"Декабрь 2026", "2", "4", "175500"}));
    EXPECT_EQ(written[8], (QStringList{"Итого", "3", "5", "224000"}));
    const QImage picture(files.filePath("продажи.png"));
    // A picture that is absent or does not load has width 0, so this also proves that the file was
    // written.
    EXPECT_GT(picture.width(), 300);
}
