#include "orders/OrderJournal.h"
#include "orders/uOrder.h"
#include "register/Register.h"
#include "platform/AppError.h"
#include "platform/AmountInWords.h"
#include "platform/Formats.h"
#include "platform/ProcessSetup.h"
#include "register/workbook/RegisterCopy.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"
#include "session/ListItemUse.h"
#include "session/uParam.h"
#include "support/BuyerScenario.h"
#include "support/PaymentScenario.h"
#include "support/ShipmentScenario.h"
#include "support/ForwardingRegister.h"
#include "support/MemoryRegister.h"
#include "support/TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <clocale>
#include <limits>
#include <string>

using namespace testing_support;

namespace {

TEST(Formats, GeneralNumberFormat)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {300, "300"},
        {12.5, "12,5"},
        {2 * 12.25, "24,5"},
        {12 * 100.5, "1206"},
        {1500.5, "1500,5"},
        {0, "0"},
        {-3.25, "-3,25"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {0.00001, "0,00001"},
        {0.0000099, "9,9E-6"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1234567890123456.0, "1,23456789012346E15"},
        {1.5e20, "1,5E20"},
        {-2.5e-7, "-2,5E-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.value), QString::fromUtf8(c.text)) << c.value;
}

// What is shown, printed and stored does not follow the process's default locale nor the C
// library's: an American machine once turned 148 500,50 into 0.
TEST(Formats, RussianWhateverTheLocale)
{
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"en_US", "de_DE", "C", "ru_RU"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        std::setlocale(LC_NUMERIC, (std::string(name) + ".UTF-8").c_str());
        EXPECT_EQ(FormatShortDate(QDate(2013, 3, 5)), "05.03.2013") << name;
        EXPECT_EQ(FormatGeneral(148500.5), "148500,5") << name;
        EXPECT_EQ(FormatMoney(148500.5), QString::fromUtf8("148\u00A0500,50")) << name;
        EXPECT_EQ(FormatMoney(1234567.0), QString::fromUtf8("1\u00A0234\u00A0567,00")) << name;
        double parsed = 0;
        EXPECT_TRUE(ParseReal("148500,5", parsed) && parsed == 148500.5) << name;
    }
    std::setlocale(LC_NUMERIC, numeric.c_str());
    UseRussianFormats();
}

// As an accountant writes the sum on an invoice: feminine thousands, the noun in the form its
// number takes, kopecks in two digits.
TEST(Formats, AmountInWords)
{
    struct Case {
        double amount;
        const char* words;
    } cases[] = {
        {1, "Один рубль 00 копеек"},
        {2, "Два рубля 00 копеек"},
        {5, "Пять рублей 00 копеек"},
        {11, "Одиннадцать рублей 00 копеек"},
        {12, "Двенадцать рублей 00 копеек"},
        {21, "Двадцать один рубль 00 копеек"},
        {22, "Двадцать два рубля 00 копеек"},
        {101, "Сто один рубль 00 копеек"},
        {111, "Сто одиннадцать рублей 00 копеек"},
        {1000, "Одна тысяча рублей 00 копеек"},
        {2000, "Две тысячи рублей 00 копеек"},
        {5000, "Пять тысяч рублей 00 копеек"},
        {21000, "Двадцать одна тысяча рублей 00 копеек"},
        {1000000, "Один миллион рублей 00 копеек"},
        {2000000, "Два миллиона рублей 00 копеек"},
        {0.07, "Ноль рублей 07 копеек"},
        {1.01, "Один рубль 01 копейка"},
        {3.22, "Три рубля 22 копейки"},
        {21.58, "Двадцать один рубль 58 копеек"},
        {163282.50, "Сто шестьдесят три тысячи двести восемьдесят два рубля 50 копеек"},
        {999999999.99, "Девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто "
                       "девять рублей 99 копеек"},
        {0.005, "Ноль рублей 01 копейка"},  // rounded to the kopeck
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountInWords(c.amount), QString::fromUtf8(c.words)) << c.amount;
    EXPECT_THROW(AmountInWords(std::numeric_limits<double>::infinity()), AppError);
}

TEST(Formats, DatesAndWholeNumbers)
{
    EXPECT_EQ(FormatShortDate(QDate(2013, 3, 5)), "05.03.2013");
    EXPECT_EQ(FormatDdmm(QDate(2013, 3, 5)), "0503");
    EXPECT_EQ(FormatDdmm(QDate(2020, 12, 31)), "3112");
    EXPECT_EQ(FormatWhole(4294967295u), "4294967295");
    EXPECT_EQ(FormatWhole(1234567), "1234567");
}

TEST(Formats, Parsers)
{
    struct WholeCase {
        const char* text;
        bool ok;
        qint32 value;
    } wholes[] = {
        {"12", true, 12},        {"-5", true, -5},          {"+7", true, 7},
        {" 8 ", true, 8},        {"-2147483648", true, std::numeric_limits<qint32>::min()},
        {"2147483648", false, 0}, {"12abc", false, 0},      {"1.5", false, 0},
        {"", false, 0},          {"0x10", false, 0},        {"-", false, 0},
        {"1 000", false, 0},
    };
    for (const auto& c : wholes) {
        qint32 v = 0;
        EXPECT_EQ(ParseWhole(c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
    // As a manager types a price, or a register written under another locale holds it.
    struct RealCase {
        const char* text;
        bool ok;
        double value;
    } reals[] = {
        {"100,5", true, 100.5},        {"12", true, 12},
        {"-2,25", true, -2.25},        {" 3,5 ", true, 3.5},
        {"100.5", true, 100.5},        {"48500.00", true, 48500},
        {"48 500,00", true, 48500},    {"48\u00A0500,5", true, 48500.5},
        {"1 234 567,89", true, 1234567.89}, {"1,5E20", true, 1.5e20},
        {"9,9E-6", true, 9.9e-6},      {",5", true, 0.5},
        {"4 8", false, 0},             {"1 ,5", false, 0},
        {"48 50,0", false, 0},         {"1,5,5", false, 0},
        {"1.000,5", false, 0},         {"abc", false, 0},
        {"", false, 0},                {"12 руб", false, 0},
        {"inf", false, 0},             {"nan", false, 0},
        {"1E999", false, 0},           {"0x10", false, 0},
        {"1 0000", false, 0},          {"12345 678", false, 0},
        {"+5", true, 5},               {"5.", true, 5},
        {"1 000 000,5", true, 1000000.5}, {"1E", false, 0},
    };
    for (const auto& c : reals) {
        double v = -1;
        EXPECT_EQ(ParseReal(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -1) << c.text;  // a failure leaves the value alone
    }
    // Money as it enters: from a price list or typed. Never an exponent, never a comma with three
    // digits after it read as kopecks, never more digits than a number keeps.
    const auto N = TMoneyRead::NotANumber;
    struct MoneyCase {
        const char* text;
        TMoneyRead read;
        double value;
        bool rounded;
    } money[] = {
        {"48500,5", TMoneyRead::Ok, 48500.5, false},   {"48 500,00", TMoneyRead::Ok, 48500, false},
        {"1234,567", TMoneyRead::Ok, 1234.57, true},   {"1 234,565", TMoneyRead::Ok, 1234.57, true},
        {"1,234", TMoneyRead::Ok, 1234, false},        {"12.345", TMoneyRead::Ok, 12345, false},
        {"1.234.567", TMoneyRead::Ok, 1234567, false}, {"1.234,56", TMoneyRead::Ok, 1234.56, false},
        {"1,234.56", TMoneyRead::Ok, 1234.56, false},  {"0,125", TMoneyRead::Ok, 0.13, true},
        {"-2,25", TMoneyRead::Ok, -2.25, false},       {"100.5", TMoneyRead::Ok, 100.5, false},
        {"1,230", TMoneyRead::Ok, 1230, false},        {"999999999999999", TMoneyRead::Ok, 999999999999999, false},
        {"12345678901234567", TMoneyRead::TooManyDigits, 0, false},
        {"1e5", N, 0, false},                          {"1,5E20", N, 0, false},
        {"abc", N, 0, false},                          {"", N, 0, false},
        {"1,2,3", N, 0, false},                        {"1.234,5,6", N, 0, false},
        {"4 8", N, 0, false},                          {",", N, 0, false},
        {"12 руб", N, 0, false},
    };
    for (const auto& c : money) {
        double v = -1;
        bool rounded = false;
        EXPECT_EQ(ParseMoney(QString::fromUtf8(c.text), v, &rounded), c.read) << c.text;
        if (c.read == TMoneyRead::Ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_EQ(rounded, c.rounded) << c.text;
        }
    }
    // Dates as the register keeps them, and as registers written under other locales kept them.
    struct DateCase {
        const char* text;
        QDate date;
    } dates[] = {
        {"05.03.2013", {2013, 3, 5}}, {"5.3.13", {2013, 3, 5}},    {"12/17/26", {2026, 12, 17}},
        {"3/5/13", {2013, 3, 5}},     {"17/12/2026", {2026, 12, 17}}, {"05/03/2013", {2013, 3, 5}},
        {"12/17/2026", {2026, 12, 17}}, {"2013-03-05", {2013, 3, 5}}, {" 05.03.2013 ", {2013, 3, 5}},
        {"31.02.2013", {}},            {"", {}},                      {"вчера", {}},
        {"05.03", {}},                 {"05.03.2013 12:00", {}},      {"13/13/13", {}},
    };
    for (const auto& c : dates) {
        QDate d;
        EXPECT_EQ(ParseDate(QString::fromUtf8(c.text), d), c.date.isValid()) << c.text;
        EXPECT_EQ(d, c.date) << c.text;
    }
}

struct OrderTest : ::testing::Test {
    ScopedSession reg;
    // What the order window does on every save: the order's own save, earlier rows replaced.
    void saveAgain(TOrder& o) { o.Save(reg.reg(), o.BuyerName, o.Date, o.ManagerNumber); }

    static TOrder order(quint32 manager, QDate date, int lines)
    {
        TOrder o;
        o.ManagerNumber = manager;
        o.Date = date;
        o.BuyerName = "ООО \"Покупатель\"";
        for (int i = 1; i <= lines; ++i)
            o.AddProduct(QString("А-%1").arg(i), QString("Котёл %1").arg(i), "45 кВт", "средний", i, "шт.",
                         1500.5 * i, 300, "Россия");
        return o;
    }
    // Column `c` of sheet 2 from row 1 down to the first empty cell.
    QStringList column(quint16 c) { return reg.db().GetColumn(c, 1, 2); }
    // Everything a save touches: the sheet's used rows and the counter.
    QVector<QStringList> sheet()
    {
        QVector<QStringList> rows;
        for (qint32 r = 1; r <= reg.db().UsedRows(2); ++r) {
            QStringList row;
            for (quint16 c = 1; c <= 13; ++c)
                row << reg.db().GetCell(c, r, 2);
            rows << row;
        }
        return rows;
    }
};

TEST_F(OrderTest, FirstSaveTakesNumberOneAndWritesOneRowPerLiveLine)
{
    TOrder o = order(7, QDate(2013, 3, 5), 3);
    o.ClearProduct(1);
    EXPECT_EQ(o.ProductCount(), 3);
    o.SaveToDataBase(reg.reg());
    EXPECT_EQ(o.Number, 1u);
    EXPECT_EQ(o.Code, "705031");
    EXPECT_EQ(reg.db().GetCell(1, 1, 3), "1");
    EXPECT_EQ(sheet(), (QVector<QStringList>{
                           {"1", "05.03.2013", "ООО \"Покупатель\"", "А-1", "Котёл 1", "45 кВт", "средний", "1", "шт.",
                            "1500,5", "300", "Россия", "705031"},
                           {"1", "05.03.2013", "ООО \"Покупатель\"", "А-3", "Котёл 3", "45 кВт", "средний", "3", "шт.",
                            "4501,5", "300", "Россия", "705031"},
                       }));
    EXPECT_EQ(reg.db().FirstFreeRow(2), 3);

    TOrder next = order(7, QDate(2013, 3, 5), 1);
    next.SaveToDataBase(reg.reg());
    EXPECT_EQ(next.Number, 2u);
    EXPECT_EQ(column(13), (QStringList{"705031", "705031", "705032"}));
}

TEST_F(OrderTest, SavingAgainReplacesTheRowsAndKeepsTheNumber)
{
    TOrder earlier = order(2, QDate(2024, 1, 8), 1);
    earlier.SaveToDataBase(reg.reg());
    TOrder o = order(1, QDate(2024, 1, 9), 2);
    o.SaveToDataBase(reg.reg());
    EXPECT_EQ(o.Code, "109012");

    o.AddProduct("Б", "Горелка", "", "нет", 1, "шт.", 10, 0, "");
    o.Date = QDate(2024, 1, 10);
    saveAgain(o);
    EXPECT_EQ(o.Number, 2u);
    EXPECT_EQ(o.Code, "110012");
    EXPECT_EQ(reg.db().GetCell(1, 1, 3), "2");
    // The rows of the old code are gone; the order stands anew at the end of the sheet.
    EXPECT_EQ(column(13), (QStringList{"208011", "110012", "110012", "110012"}));
    saveAgain(o);
    EXPECT_EQ(column(13), (QStringList{"208011", "110012", "110012", "110012"}));
    EXPECT_EQ(column(1), (QStringList{"1", "2", "2", "2"}));
    EXPECT_EQ(reg.db().GetCell(1, 1, 3), "2");
    EXPECT_EQ(reg.db().FirstFreeRow(2), 5);
}

namespace {

// A register whose next action ends with its outcome unknown, as a server's whose answer to COMMIT
// was lost and could not be asked about: kept (the action is in the register) or not.
class UnknownOutcome : public ForwardingRegister {
public:
    UnknownOutcome(TRegister& inner, bool kept) : ForwardingRegister(inner), kept_(kept) {}
    void BeginAction() override
    {
        ++depth_;
        inner_.BeginAction();
    }
    void CommitAction() override
    {
        // Only the outermost commit reaches the server.
        if (!armed_ || --depth_ > 0)
            return inner_.CommitAction();
        armed_ = false;
        if (kept_)
            inner_.CommitAction();
        else
            inner_.CancelAction();
        throw OutcomeUnknownError("Связь прервалась, когда действие завершалось: сервер мог успеть его записать.");
    }
    void CancelAction() override
    {
        --depth_;
        inner_.CancelAction();
    }
    void Close() override {}

private:
    bool kept_;
    bool armed_ = true;
    int depth_ = 0;
};

}  // namespace

// A save whose outcome nobody could tell keeps its number and code: saved again, it replaces what
// may be there, never a second order under another number; a number it did not take is taken,
// so that no later order gets it.
TEST(OrderSave, ASaveOfUnknownOutcomeIsSavedAgainUnderItsOwnNumber)
{
    const auto order = &OrderTest::order;
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "it was kept" : "it was not");
        MemoryRegister reg;
        TOrder earlier = order(7, QDate(2026, 12, 17), 1);
        earlier.Save(reg, earlier.BuyerName, earlier.Date, 7);
        const qint32 before = reg.LastOrderNumber();
        UnknownOutcome flaky(reg, kept);
        TOrder o = order(7, QDate(2026, 12, 17), 2);
        EXPECT_THROW(o.Save(flaky, o.BuyerName, o.Date, 7), OutcomeUnknownError);
        const QString code = o.Code;
        EXPECT_EQ(o.Number, quint32(before + 1));
        o.Save(flaky, o.BuyerName, o.Date, 7);  // the manager presses "Сохранить" again
        EXPECT_EQ(o.Code, code);
        QStringList codes;
        for (const QStringList& row : reg.OrderRows())
            codes << row.value(12);
        EXPECT_EQ(codes.count(code), 2);  // its two lines, once
        EXPECT_EQ(codes.size(), 3);
        EXPECT_EQ(reg.LastOrderNumber(), before + 1);
        TOrder next = order(7, QDate(2026, 12, 17), 1);
        next.Save(reg, next.BuyerName, next.Date, 7);
        EXPECT_NE(next.Code, code);
    }
}

namespace {

// A register whose writing of order rows fails while asked to, as a full disk or a refusing
// server would.
class RefusesRows : public ForwardingRegister {
public:
    using ForwardingRegister::ForwardingRegister;
    void WriteOrderRows(const QVector<QStringList>& Rows) override
    {
        if (refuse)
            throw AppError("Запись строк заказа не удалась.");
        inner_.WriteOrderRows(Rows);
    }
    void Close() override {}
    bool refuse = false;
};

}  // namespace

// One save is one call of the register: the order's number is kept, or given back and taken
// again, by the counter as it stands then; an order read back from the register keeps its code;
// a save that fails leaves the register, and the order's number and code, as they were.
TEST(OrderSave, TheNumberFollowsTheCounterAndAFailedSaveChangesNothing)
{
    const auto order = &OrderTest::order;
    const struct {
        const char* what;
        std::function<void(MemoryRegister&, TOrder&)> between;  // after the first save
        bool fails;
        quint32 number;  // the order's after the second save
        QString counter;
    } cases[] = {
        {"saved again: its number given back and taken again", [](MemoryRegister&, TOrder&) {}, false, 2, "2"},
        {"another order took a number since: it keeps its own",
         [&](MemoryRegister& r, TOrder&) { order(1, QDate(2026, 12, 18), 1).Save(r, "ООО Б", QDate(2026, 12, 18), 1); },
         false, 2, "3"},
        {"its last save's outcome unknown: the counter brought up to it",
         [](MemoryRegister& r, TOrder& o) {
             r.counter_ = "1";
             o.KeepsNumber = true;
         },
         false, 2, "2"},
        {"read back from the register by a window of another manager: its code kept",
         [](MemoryRegister& r, TOrder& o) {
             o = OrderFromRows(r.OrderRows(), o.Code, FormatWhole(o.Number));
         },
         false, 2, "2"},
        {"the rows refused: nothing changes", [](MemoryRegister&, TOrder&) {}, true, 2, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryRegister memory;
        RefusesRows reg(memory);
        order(1, QDate(2026, 12, 17), 1).Save(reg, "ООО А", QDate(2026, 12, 17), 1);
        TOrder o = order(1, QDate(2026, 12, 17), 2);
        o.Save(reg, "ООО А", QDate(2026, 12, 17), 1);
        ASSERT_EQ(o.Code, "117122");
        c.between(memory, o);
        const QVector<QStringList> rowsBefore = memory.OrderRows();
        const QString counterBefore = memory.counter_;
        o.AddProduct("Б", "Горелка", "", "", 1, "шт.", 10, 0, "");
        reg.refuse = c.fails;
        // The window saves with its own manager's number, which need not be the order's maker's.
        if (c.fails) {
            EXPECT_THROW(o.Save(reg, "ООО А", QDate(2026, 12, 17), 3), AppError);
            EXPECT_EQ(memory.OrderRows(), rowsBefore);
            EXPECT_EQ(memory.counter_, counterBefore);
        } else {
            o.Save(reg, "ООО А", QDate(2026, 12, 17), o.KeepsNumber ? 3 : 1);
        }
        EXPECT_EQ(o.Number, c.number);
        EXPECT_EQ(o.Code, "11712" + FormatWhole(c.number));
        EXPECT_EQ(memory.counter_, c.counter);
        int lines = 0;
        for (const QStringList& row : memory.OrderRows())
            lines += order_row::IsOf(row, o.Code, FormatWhole(o.Number));
        EXPECT_EQ(lines, c.fails ? 2 : 3);
    }
}

// Two windows with one order open: the second save is refused in words instead of undoing the
// first, the register keeps the first, and the manager may then put his own in its place.
TEST_F(OrderTest, AnOrderChangedSinceItWasOpenedIsNotSavedOver)
{
    TOrder saved = order(7, QDate(2026, 12, 17), 2);
    saveAgain(saved);
    const auto opened = [&] { return OrderFromRows(reg.reg().OrderRows(), saved.Code, FormatWhole(saved.Number)); };
    TOrder mine = opened(), theirs = opened();
    theirs.Products[0].Amount = 5;
    saveAgain(theirs);
    mine.Products[1].Price = 999;
    try {
        saveAgain(mine);
        FAIL() << "saved over another window's save";
    } catch (const OrderChangedError& e) {
        EXPECT_EQ(e.text(), QString("Заказ № %1 изменён в базе после того, как вы его открыли: сейчас в нём строк: 2, "
                                    "сумма 13\u00A0504,50. Ваш вариант не сохранён и остаётся в окне.")
                                .arg(saved.Code));
        EXPECT_EQ(opened().Products[0].Amount, 5u);
        EXPECT_EQ(opened().Products[1].Price, 3001);
        mine.StoredRows = e.now;  // "Сохранить ваш вариант вместо того, что сейчас в базе?" — «Да»
    }
    saveAgain(mine);
    EXPECT_EQ(opened().Products[1].Price, 999);
    EXPECT_EQ(opened().Products[0].Amount, 1u);
    saveAgain(mine);  // saved again from the same window: its own rows are no other hand's
    EXPECT_EQ(column(13).count(saved.Code), 2);
}

TEST_F(OrderTest, DeletingKeepsRowsOfOtherOrdersThatMerelyContainTheCode)
{
    // Rows of other orders: the code inside an article, a price and a longer code, and an equal
    // code under another number (manager 10, 10 Nov, order 1 against manager 1, 1 Jan, order 11).
    reg.db().SetRows(1, 1, 2, {
        {"3", "", "", "1010111", "", "", "", "", "", "", "", "", "3333"},
        {"4", "", "", "", "", "", "", "", "", "1010111", "", "", "4444"},
        {"5", "", "", "", "", "", "", "", "", "", "", "", "10101119"},
        {"1", "", "", "", "", "", "", "", "", "", "", "", "1010111"},
    });
    reg.db().SetCell(1, 1, 3, "10");
    TOrder o = order(1, QDate(2024, 1, 1), 2);
    o.SaveToDataBase(reg.reg());
    EXPECT_EQ(o.Code, "1010111");
    ASSERT_EQ(column(13).size(), 6);
    saveAgain(o);
    EXPECT_EQ(column(13), (QStringList{"3333", "4444", "10101119", "1010111", "1010111", "1010111"}));
    EXPECT_EQ(column(1), (QStringList{"3", "4", "5", "1", "11", "11"}));
}

TEST_F(OrderTest, DeletingLowersTheNextRowSoTheNextSaveFollowsTheLastRemainingRow)
{
    TOrder a = order(1, QDate(2024, 5, 1), 3);
    a.SaveToDataBase(reg.reg());
    EXPECT_EQ(reg.db().FirstFreeRow(2), 4);
    a.DeleteFromDataBase(reg.reg(), a.Code);
    EXPECT_EQ(reg.db().FirstFreeRow(2), 1);
    TOrder b = order(1, QDate(2024, 5, 1), 1);
    b.SaveToDataBase(reg.reg());
    EXPECT_EQ(reg.db().FirstFreeRow(2), 2);
}

TEST_F(OrderTest, Counter)
{
    TOrder o;
    o.ReturnNumber(reg.reg());  // an empty counter counts as 1 here
    EXPECT_EQ(o.Number, 0u);
    EXPECT_EQ(reg.db().GetCell(1, 1, 3), "0");
    o.TakeNumber(reg.reg());
    EXPECT_EQ(o.Number, 1u);

    // Every line deleted: a number and a code all the same, and no row.
    TOrder empty = order(12, QDate(2024, 2, 3), 1);
    empty.ClearProduct(0);
    empty.SaveToDataBase(reg.reg());
    EXPECT_EQ(empty.Code, "1203022");
    EXPECT_EQ(reg.db().FirstFreeRow(2), 1);
}

TEST_F(OrderTest, UnreadableCounterStopsTheSaveBeforeAnyRowIsWritten)
{
    reg.db().SetCell(1, 1, 3, "двенадцать");
    TOrder o = order(1, QDate(2024, 2, 3), 2);
    try {
        o.SaveToDataBase(reg.reg());
        FAIL() << "saved";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("Счётчик заказов")) << e.what();
        EXPECT_TRUE(e.text().contains("двенадцать")) << e.what();
    }
    EXPECT_THROW(TOrder::ReadCounter(reg.reg()), AppError);
    EXPECT_EQ(reg.db().FirstFreeRow(2), 1);
    EXPECT_TRUE(o.Code.isEmpty());

    // A re-save keeps the order's rows when the counter turns unreadable in between.
    reg.db().SetCell(1, 1, 3, "");
    o.SaveToDataBase(reg.reg());
    reg.db().SetCell(1, 1, 3, "двенадцать");
    EXPECT_THROW(o.DeleteFromDataBase(reg.reg(), o.Code), AppError);
    EXPECT_EQ(reg.db().GetColumn(13, 1, 2), (QStringList{o.Code, o.Code}));
}

// A counter that is a number but no order number: reported like a text, never turned into some
// four billion in the order's code.
TEST_F(OrderTest, ACounterOutsideTheOrderNumbersStopsTheSave)
{
    for (const char* counter : {"-5", "2147483648", "1,5"}) {
        reg.db().SetCell(1, 1, 3, counter);
        TOrder o = order(1, QDate(2024, 2, 3), 1);
        EXPECT_THROW(o.SaveToDataBase(reg.reg()), AppError) << counter;
        EXPECT_EQ(reg.db().FirstFreeRow(2), 1) << counter;
        EXPECT_EQ(reg.db().GetCell(1, 1, 3), counter);
    }
    reg.db().SetCell(1, 1, 3, "2147483647");  // the last number there is
    TOrder last = order(1, QDate(2024, 2, 3), 1);
    EXPECT_THROW(last.SaveToDataBase(reg.reg()), AppError);
    EXPECT_EQ(reg.db().GetCell(1, 1, 3), "2147483647");
}

TEST_F(OrderTest, SaveReachesTheFile)
{
    TOrder o = order(3, QDate(2024, 2, 3), 1);
    o.SaveToDataBase(reg.reg());
    reg.session.End();  // closes the register
    TDataBase reopened(reg.copy.path, SharedOffice());
    EXPECT_EQ(reopened.GetCell(13, 1, 2), o.Code);
}

}  // namespace

// Namesakes apart on every order, an older order asked about once, a buyer corrected, merged and
// removed, a stale change refused; then the workbook as stored says the same after a new start.
TEST(Buyers, ToldApartCorrectedMergedAndRemovedInTheWorkbook)
{
    ScopedSession run;
    buyer_scenario::Run(run.reg());
    const TRegisterSheets held = static_cast<TWorkbookRegister&>(run.reg()).Sheets();
    run.reg().Save();
    const std::optional<TRegisterCopy> stored = TRegisterCopy::Read(run.copy.path);
    ASSERT_TRUE(stored);
    TRegisterCopy asHeld;
    asHeld.buyers = held.buyers;
    asHeld.orders = held.orders;
    asHeld.counter = held.counter;
    asHeld.hasProducts = stored->hasProducts;
    asHeld.products = stored->products;
    EXPECT_EQ(stored->DifferenceFrom(asHeld, "в памяти", "в файле"), QString());
}

// The payments on the workbook: sheet 5 made after the catalogue's (learned from the orders) at the
// first payment, and the workbook as stored reads back as held, by the program and by the office.
TEST(Payments, RecordedOnceChangedInPlaceAndTakenBackInTheWorkbook)
{
    ScopedSession run;
    const TOrder order = buyer_scenario::order(run.reg(), TBuyerRef{"ООО Тепло", "3301234569", ""}, "A-1");
    payment_scenario::Run(run.reg());
    auto& workbook = static_cast<TWorkbookRegister&>(run.reg());
    const TRegisterSheets held = workbook.Sheets();
    ASSERT_EQ(held.payments.size(), 2);
    run.reg().Save();
    const std::optional<TRegisterCopy> stored = TRegisterCopy::Read(run.copy.path);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->hasPayments);
    ASSERT_EQ(stored->products.Size(), 1);  // what the order taught, on the sheet before
    EXPECT_EQ(stored->products.Rows()[0].value(catalogue::kArticle), "A-1");
    QVector<QStringList> rows;
    for (const TPayment& p : held.payments)
        rows << payment_row::Cells(p);
    EXPECT_EQ(stored->payments, rows);
    TDataBase& db = workbook.DataBase();
    EXPECT_EQ(db.SheetName(5), "Оплаты");
    EXPECT_EQ(db.GetCell(1, 1, 5), "Поступила");
    EXPECT_EQ(db.GetCell(2, 2, 5), "1000,00");
    EXPECT_EQ(db.GetCell(1, 4, 5), QString());  // the removed document's rows cleared below
}

// The shipments on the workbook: sheet 6 made after the catalogue's and the payments' (made empty),
// read back from the stored file as held.
TEST(Shipments, PartThenTheRestNumberedWithinTheYearInTheWorkbook)
{
    ScopedSession run;
    shipment_scenario::Run(run.reg());
    auto& workbook = static_cast<TWorkbookRegister&>(run.reg());
    const QVector<TShipment> held = workbook.Shipments();
    ASSERT_EQ(held.size(), 4);
    run.reg().Save();
    const std::optional<TRegisterCopy> stored = TRegisterCopy::Read(run.copy.path);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->hasPayments);
    EXPECT_TRUE(stored->payments.isEmpty());
    EXPECT_EQ(shipment_row::FromRows(stored->shipments), held);
    EXPECT_EQ(workbook.DataBase().SheetName(6), "Отгрузки");
}

// The same rules on the register held in memory, which the rules' own tests use: it must answer
// as the engines do.
TEST(Buyers, ToldApartCorrectedMergedAndRemovedInMemory)
{
    MemoryRegister reg;
    buyer_scenario::Run(reg);
}

// A unit or a position may go from the settings only when nothing uses it; what uses it is named.
TEST(Buyers, ListItemsInUseAreNamed)
{
    ScopedSession run;
    TCompany buyer = buyer_scenario::company("ООО Тепло", "3301234569", "330101001", "г. Владимир");
    buyer.post_representative = "Главный инженер";
    run.reg().AppendBuyer(buyer);
    const TOrder order = buyer_scenario::order(run.reg(), RefOf(buyer), "A-1");
    EXPECT_EQ(MeasureInUse(run.reg(), "шт."),
              QString("Единицу «шт.» нельзя удалить: она стоит в строках сохранённых заказов (1: № %1).").arg(order.Code));
    EXPECT_EQ(MeasureInUse(run.reg(), "к"), QString());
    EXPECT_EQ(PositionInUse(run.reg(), *run.param().Company, "Главный инженер"),
              "Должность «Главный инженер» нельзя удалить: это должность представителя у «ООО Тепло».");
    EXPECT_TRUE(PositionInUse(run.reg(), *run.param().Company, "Директор").contains("продавец"));
    EXPECT_EQ(PositionInUse(run.reg(), *run.param().Company, "Бухгалтер"), QString());
}
