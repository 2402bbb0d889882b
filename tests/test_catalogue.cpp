#include "catalogue/PriceList.h"
#include "document_generation/TableFile.h"
#include "office/Office.h"
#include "orders/OrderCatalogue.h"
#include "orders/uOrder.h"
#include "platform/Cp1251.h"
#include "catalogue/Catalogue.h"
#include "register/workbook/RegisterCopy.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace testing_support;
using namespace catalogue;

namespace {

// An entry as the catalogue keeps it.
QStringList entry(const QString& article, const QString& name, const QString& price, const QString& maker = {},
                  const QString& power = {})
{
    QStringList row(kColumns);
    row[kArticle] = article;
    row[kName] = name;
    row[kMeasure] = "шт.";
    row[kPrice] = price;
    row[kPower] = power;
    row[kMaker] = maker;
    row[kIgnition] = "0";
    return row;
}

QStringList names(const QVector<QStringList>& rows, const QVector<int>& places)
{
    QStringList found;
    for (int place : places)
        found << rows[place].value(kName);
    return found;
}

// An order row as the orders sheet keeps it.
QStringList orderRow(const QString& number, const QString& article, const QString& name, const QString& price)
{
    return {number, "17.12.2026", "ООО Тепло", article, name, "25 кВт", "нет", "1", "шт.", price, "0", "Россия",
            "71712" + number};
}

}  // namespace

TEST(CatalogueSearch, OffersFromTheFirstLettersOfTheArticleOrOfAnyWordOfTheName)
{
    const QVector<QStringList> rows = {
        entry("ZT-20", "Котёл Zota 20", "48500"), entry("ZT-25", "Котел Zota 25", "52000"),
        entry("BR-1", "Горелка пеллетная", "30000"), entry("", "Группа безопасности котла", "2500"),
        entry("KZ-1", "Дымоход", "1000"),
    };
    const TSearch search(rows);
    struct Case {
        QString typed;
        TSearch::Field by;
        QStringList found;
    } cases[] = {
        {"zt", TSearch::Field::Article, {"Котёл Zota 20", "Котел Zota 25"}},
        {"ZT-2", TSearch::Field::Article, {"Котёл Zota 20", "Котел Zota 25"}},
        {"т-2", TSearch::Field::Article, {}},  // an article is matched from its start only
        // "ё" and "е", letter case: the same; names starting so come before names with such a word.
        {"котел", TSearch::Field::Name, {"Котёл Zota 20", "Котел Zota 25"}},
        {"КОТЛ", TSearch::Field::Name, {"Группа безопасности котла"}},
        {"zota 2", TSearch::Field::Name, {"Котёл Zota 20", "Котел Zota 25"}},
        {"пелл", TSearch::Field::Name, {"Горелка пеллетная"}},
        {"ота", TSearch::Field::Name, {}},  // not from inside a word
        {"  ", TSearch::Field::Name, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(rows, search.Find(c.typed, c.by)), c.found) << c.typed.toStdString();
    EXPECT_EQ(search.Find("к", TSearch::Field::Name, 2).size(), 2);
}

TEST(CatalogueLearning, EachProductOnceWithTheFieldsOfItsLastRow)
{
    const QVector<QStringList> rows = {
        orderRow("1", "ZT-20", "Котёл Zota", "48500"), orderRow("1", "", "Розжиг котла", "3000"),
        orderRow("2", "zt-20 ", "Котёл Zota 20", "49900"),  // the same article, typed otherwise
        orderRow("3", "", "розжиг котла", "3500"),           // the same name without article
        orderRow("4", "X-1", "", "10"),                      // no name: no product
    };
    const QVector<QStringList> learned = Learn(rows);
    ASSERT_EQ(learned.size(), 2);
    EXPECT_EQ(learned[0].value(kName), "Котёл Zota 20");
    EXPECT_EQ(learned[0].value(kPrice), "49900");
    EXPECT_EQ(learned[0].value(kPower), "25 кВт");
    EXPECT_EQ(learned[0].value(kChanged), "17.12.2026");
    EXPECT_EQ(learned[1].value(kName), "розжиг котла");
    EXPECT_EQ(learned[1].value(kPrice), "3500");
}

TEST(CatalogueLearning, ASavedLineChangesItsEntryAndThePriceOnlyWhenAsked)
{
    const TRows known({entry("ZT-20", "Котёл Zota 20", "48500", "Россия", "20 кВт")});
    const auto line = [](const QString& article, const QString& name, double price, bool priceToCatalogue,
                         const QString& power = "20 кВт") {
        TProduct p;
        p.Article = article;
        p.Name = name;
        p.Measure = "шт.";
        p.Price = price;
        p.Power = power;
        p.Maker = "Россия";
        p.HopperSize = "";
        p.Amount = 3;
        p.PriceToCatalogue = priceToCatalogue;
        return p;
    };
    struct Case {
        const char* what;
        TProducts lines;
        QStringList prices;  // the entries changed, by their prices
    } cases[] = {
        {"the same as the entry", {line("ZT-20", "Котёл Zota 20", 48500, false)}, {}},
        {"a discount for this buyer", {line("zt-20", "Котёл Zota 20", 45000, false)}, {}},
        {"a new price the manager keeps", {line("ZT-20", "Котёл Zota 20", 51000, true)}, {"51000"}},
        {"another power, the price kept", {line("ZT-20", "Котёл Zota 20", 45000, false, "22 кВт")}, {"48500"}},
        {"a new product", {line("BR-1", "Горелка", 30000, false)}, {"30000"}},
        {"a deleted line", {line("BR-1", "", 30000, false)}, {}},
    };
    for (const Case& c : cases) {
        QStringList prices;
        for (const TChange& change : CatalogueChanges(known, c.lines, "17.12.2026 10:00", "7")) {
            prices << change.After.value(kPrice);
            EXPECT_EQ(change.After.value(kChanged), "17.12.2026 10:00");
            EXPECT_EQ(change.After.value(kChangedBy), "7");
        }
        EXPECT_EQ(prices, c.prices) << c.what;
    }
}

// A line filled from an entry (or read back from an order) and saved later teaches only what the
// manager changed in it: another manager's newer entry (a price list loaded meanwhile, a maker
// corrected) keeps the rest, and an entry removed meanwhile stays removed.
TEST(CatalogueLearning, ALineTeachesOnlyTheFieldsTheManagerChanged)
{
    const QStringList then = entry("ZT-20", "Котёл Zota 20", "48500", "Россия", "20 кВт");
    QStringList now = then;  // what another manager made of the entry since
    now[kMaker] = "Zota, Россия";
    now[kPrice] = "51000";
    now[kChanged] = "17.12.2026 09:00";
    now[kChangedBy] = "2";
    const auto lineFrom = [](const QStringList& row) {
        TProduct p;
        FillFromCatalogue(row, p);
        p.Amount = 1;
        p.Origin = CatalogueRowOf(p, QString());
        return p;
    };
    struct Case {
        const char* what;
        std::function<void(TProduct&)> edit;
        QStringList after;  // the entry after the save; empty: left alone
    } cases[] = {
        {"taken as it was", [](TProduct&) {}, {}},
        {"a discount", [](TProduct& p) { p.Price = 45000; }, {}},
        {"another power", [](TProduct& p) { p.Power = "22 кВт"; },
         [&] { QStringList r = now; r[kPower] = "22 кВт"; return r; }()},
        {"the price asked for", [](TProduct& p) { p.Price = 47000; p.PriceToCatalogue = true; },
         [&] { QStringList r = now; r[kPrice] = "47000"; return r; }()},
        {"typed anew, as before", [](TProduct& p) { p.Origin.clear(); },
         [&] { QStringList r = now; r[kMaker] = "Россия"; return r; }()},
    };
    for (const Case& c : cases) {
        TProduct line = lineFrom(then);
        c.edit(line);
        const QVector<TChange> changes = CatalogueChanges(TRows({now}), {line}, "17.12.2026 10:00", "7");
        if (c.after.isEmpty()) {
            EXPECT_TRUE(changes.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(changes.size(), 1) << c.what;
        EXPECT_EQ(changes[0].Before, now) << c.what;  // made from the entry as it is now
        EXPECT_EQ(changes[0].After.mid(0, kChanged), c.after.mid(0, kChanged)) << c.what;
    }
    // Removed meanwhile: not brought back by a line that came from it; a product typed anew is added.
    TProduct removed = lineFrom(then);
    removed.Power = "22 кВт";
    EXPECT_TRUE(CatalogueChanges(TRows(), {removed}, "17.12.2026 10:00", "7").isEmpty());
    removed.Origin.clear();
    EXPECT_EQ(CatalogueChanges(TRows(), {removed}, "17.12.2026 10:00", "7").size(), 1);
}

// A change made from what the manager saw is refused when another hand changed, removed or added
// the entry since, and says who, when and what stands now.
TEST(CatalogueConflicts, AChangeFromAnOlderSightIsRefusedInWords)
{
    QStringList seen = entry("ZT-20", "Котёл Zota 20", "1000", "Россия");
    seen[kChanged] = "17.12.2026 13:00";
    QStringList changedByTwo = seen;
    changedByTwo[kPrice] = "1200";
    changedByTwo[kChanged] = "17.12.2026 14:05";
    changedByTwo[kChangedBy] = "2";
    QStringList mine = seen;
    mine[kMaker] = "Zota";
    QStringList other = entry("BR-1", "Горелка", "30000");
    other[kChanged] = "16.12.2026 10:00";
    other[kChangedBy] = "3";
    QStringList renamed = mine;
    renamed[kArticle] = "BR-1";
    struct Case {
        const char* what;
        QVector<QStringList> now;
        QVector<TChange> changes;
        QString said;  // empty: allowed
    } cases[] = {
        {"nobody else changed it", {seen}, {{seen, mine}}, {}},
        {"changed since", {changedByTwo}, {{seen, mine}},
         "Товар «Котёл Zota 20» изменил менеджер 2 в 14:05: цена 1\u00A0200,00."},
        {"changed on another day by nobody known",
         {[&] { QStringList r = changedByTwo; r[kChangedBy].clear(); r[kChanged] = "16.12.2026"; return r; }()},
         {{seen, mine}}, "Товар «Котёл Zota 20» изменили 16.12.2026: цена 1\u00A0200,00."},
        {"removed since", {}, {{seen, mine}}, "Товар «Котёл Zota 20» удалён из каталога после того, как вы его открыли."},
        {"removal of an entry changed since", {changedByTwo}, {{seen, {}}},
         "Товар «Котёл Zota 20» изменил менеджер 2 в 14:05: цена 1\u00A0200,00."},
        {"a new entry under a key added meanwhile", {other}, {{{}, entry("br-1", "Горелка", "1")}},
         "В каталоге уже есть товар «Горелка»: его добавил менеджер 3 16.12.2026 в 10:00."},
        {"renamed onto an entry not seen", {seen, other}, {{seen, renamed}},
         "В каталоге уже есть товар «Горелка»: его добавил менеджер 3 16.12.2026 в 10:00."},
        {"merged with an entry seen", {seen, other}, {{seen, renamed}, {other, {}}}, {}},
    };
    for (const Case& c : cases) {
        const std::optional<TConflict> conflict = FirstConflict(TRows(c.now), c.changes);
        EXPECT_EQ(conflict ? ConflictText(*conflict, "17.12.2026") : QString(), c.said) << c.what;
    }
    // What the manager typed goes on top of the entry as it is now.
    EXPECT_EQ(Reapplied(seen, mine, changedByTwo).mid(0, kChanged),
              [&] { QStringList r = changedByTwo; r[kMaker] = "Zota"; return r.mid(0, kChanged); }());
    // A merge: the renamed entry is put, both old keys go.
    const QVector<TChange> merge = {{seen, renamed}, {other, {}}};
    EXPECT_EQ(KeysRemovedBy(merge), (QStringList{KeyOf(seen), KeyOf(other)}));
    EXPECT_EQ(RowsPutBy(merge).size(), 1);
}

TEST(PriceListFile, ColumnsAreFoundByTheirHeadingsAndEveryRowIsAccountedFor)
{
    // A supplier's list as it comes: a title above the headings, a section line, the Windows
    // code page, prices with spaces and commas, a row repeated with a new price.
    const QString text =
        "Прайс-лист ООО «Котлы» на 17.12.2026;;;;\r\n"
        "Артикул;Наименование товара;Ед. изм.;Цена, руб.;Производитель\r\n"
        "Котлы твердотопливные;;;;\r\n"
        "ZT-20;Котёл Zota 20;шт.;48 500,00;Россия\r\n"
        "ZT-25;Котёл Zota 25;шт.;;Россия\r\n"
        "BR-1;Горелка;шт.;договорная;Беларусь\r\n"
        "\"KZ;1\";\"Дымоход \"\"Сэндвич\"\"\";м;1200.5;Россия\r\n"
        "ZT-20;Котёл Zota 20;шт.;49 900;Россия\r\n"
        ";;;;\r\n"
        "GB-1;;шт.;2500;\r\n";
    const QVector<QStringList> rows = price_list::ParseCsv(toCp1251(text));
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[6], (QStringList{"KZ;1", "Дымоход \"Сэндвич\"", "м", "1200.5", "Россия"}));
    const price_list::TLayout layout = price_list::FindLayout(rows);
    EXPECT_EQ(layout.headingRow, 1);
    EXPECT_EQ(layout.fieldOfColumn, (QVector<int>{kArticle, kName, kMeasure, kPrice, kMaker}));

    // The known entry keeps its power (the file has no column for it).
    const TRows known({entry("ZT-20", "Котёл Zota 20", "45000", "Россия", "20 кВт")});
    const price_list::TLoad load = price_list::Prepare(rows, layout, known, "17.12.2026 10:00");
    EXPECT_EQ(load.summary, "добавлено 1, обновлено 1, пропущено 3: строка 10 — нет наименования; строка 5 — "
                            "нет цены; строка 6 — цена не число. Повторяются в файле, взята последняя строка: "
                            "«ZT-20» (строки 4, 8)");
    ASSERT_EQ(load.entries.size(), 2);
    EXPECT_EQ(load.entries[0].value(kPrice), "49900");
    EXPECT_EQ(load.entries[0].value(kPower), "20 кВт");
    EXPECT_EQ(load.entries[1].value(kPrice), "1200,5");
}

// Money enters in kopecks, each refusal says what is wrong with the cell, and loading the same
// file again changes nothing, dates included. Two title lines with commas above ";" headings
// do not hide the table's separator.
TEST(PriceListFile, MoneyIsTakenInKopecksAndALoadCountsOnlyRealChanges)
{
    const QString text =
        "Прайс-лист ООО «Котлы», цены в рублях\r\n"
        "на 17.12.2026, с НДС\r\n"
        "Артикул;Наименование;Цена;Стоимость первого розжига\r\n"
        "A-1;Котёл;1234,567;4500\r\n"
        "A-2;Горелка;1,234;\r\n"
        "A-3;Бункер;12345678901234567;\r\n"
        "A-4;Скидка;-5;\r\n"
        "A-5;Дымоход;1200;abc\r\n"
        "A-6;Насос;1e5;\r\n";
    const QVector<QStringList> rows = price_list::ParseCsv(text.toUtf8());
    const price_list::TLayout layout = price_list::FindLayout(rows);
    ASSERT_EQ(layout.headingRow, 2);
    const price_list::TLoad load = price_list::Prepare(rows, layout, TRows(), "17.12.2026 10:00");
    EXPECT_EQ(load.summary, "добавлено 2, обновлено 0, пропущено 4: строка 6 — в цене больше 15 цифр; строка 7 — "
                            "отрицательная цена; строка 8 — стоимость розжига не число; строка 9 — цена не число. "
                            "Округлено до копеек: строка 4");
    ASSERT_EQ(load.entries.size(), 2);
    EXPECT_EQ(load.entries[0].value(kPrice), "1234,57");
    EXPECT_EQ(load.entries[1].value(kPrice), "1234");  // a thousands group, not 1,23

    QVector<QStringList> known = load.entries;
    known[0][kChanged] = "01.12.2026 09:00";
    const price_list::TLoad again = price_list::Prepare(rows, layout, TRows(known), "18.12.2026 10:00");
    EXPECT_TRUE(again.entries.isEmpty());
    EXPECT_TRUE(again.summary.startsWith("добавлено 0, обновлено 0, без изменений 2, пропущено 4"))
        << again.summary.toStdString();
}

TEST(PriceListFile, HeadingsAreRecognisedAsManagersWriteThem)
{
    const struct {
        const char* heading;
        int field;
    } cases[] = {
        {"Артикул", kArticle}, {"арт.", kArticle},          {"Код товара", kArticle},   {"Наименование", kName},
        {"Товар", kName},      {"Ед.", kMeasure},           {"Единица измерения", kMeasure}, {"Цена, руб.", kPrice},
        {"ЦЕНА", kPrice},      {"Мощность, кВт", kPower},   {"Бункер", kHopper},        {"Производитель", kMaker},
        {"Стоимость первого розжига", kIgnition}, {"Остаток", -1}, {"Едок", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(price_list::FieldOfHeading(c.heading), c.field) << c.heading;
    // No row names a product column: nothing to load.
    EXPECT_EQ(price_list::FindLayout({{"Остаток", "Склад"}, {"1", "2"}}).headingRow, -1);
    EXPECT_FALSE(price_list::FindLayout({{"Артикул", "Наименование"}}).Usable());
}

TEST(PriceListFile, SeparatorsAndEncodingsAreTakenAsTheFileHasThem)
{
    const struct {
        QByteArray bytes;
        QVector<QStringList> rows;
    } cases[] = {
        {"\xEF\xBB\xBF" "Товар,Цена\n\"Котёл, 20 кВт\",100\n", {{"Товар", "Цена"}, {"Котёл, 20 кВт", "100"}}},
        {"Товар\tЦена\r\nКотёл\t100", {{"Товар", "Цена"}, {"Котёл", "100"}}},
        {toCp1251("Товар;Цена\nКотёл;100,5\n"), {{"Товар", "Цена"}, {"Котёл", "100,5"}}},
        {"\"Строка\nв две\";1\n", {{"Строка\nв две", "1"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(price_list::ParseCsv(c.bytes), c.rows) << c.bytes.toStdString();
}

// "Отмена" stops a long file between blocks: the reading ends without rows.
TEST(PriceListFile, ReadingStopsWhenTheManagerCancels)
{
    QByteArray big = "Товар;Цена\n";
    for (int i = 0; i < 20000; ++i)
        big += "Котёл " + QByteArray::number(i) + ";100\n";
    int calls = 0;
    EXPECT_THROW(price_list::ParseCsv(big, [&](qint64 done, qint64 total) {
                     EXPECT_LE(done, total);
                     return ++calls < 3;
                 }),
                 price_list::Cancelled);
    EXPECT_EQ(calls, 3);
}

// The catalogue written out as a workbook reads back as a price list: the office reads what the
// export wrote, prices as numbers the manager can add up.
TEST(PriceListFile, AnExportedCatalogueLoadsBackUnchanged)
{
    QTemporaryDir dir;
    const QVector<QStringList> rows = {entry("ZT-20", "Котёл Zota 20", "48500,5", "Россия", "20 кВт"),
                                       entry("007", "Группа «безопасности»", "2500", "", "")};
    for (const QString& name : {QStringLiteral("каталог.xlsx"), QStringLiteral("каталог.ods")}) {
        const QString path = dir.filePath(name);
        WriteTableFile(SharedOffice(), path, Headings(), rows, {kPrice, kIgnition});
        const QVector<QStringList> read = price_list::ReadFile(path, SharedOffice(), {});
        ASSERT_EQ(read.size(), 3) << name.toStdString();
        EXPECT_EQ(read[0], Headings());
        const price_list::TLayout layout = price_list::FindLayout(read);
        ASSERT_TRUE(layout.Usable());
        const price_list::TLoad load = price_list::Prepare(read, layout, TRows(), "x");
        ASSERT_EQ(load.entries.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QStringList expected = rows[i];
            expected[kChanged] = "x";
            EXPECT_EQ(load.entries[i], expected) << name.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".каталог.part.ods")));
}

// A register made before the catalogue: its order rows teach it, and its first change brings the
// sheet "Товары" with all of that, the three sheets of before as they were. Read back from the
// file by the program and by the office, it is the same catalogue.
TEST(WorkbookCatalogue, AnOldRegisterLearnsItsCatalogueAndKeepsItOnAFourthSheet)
{
    RegisterCopy copy;
    {
        TDataBase db(copy.path, SharedOffice());
        db.SetRows(1, 1, 2, {orderRow("1", "ZT-20", "Котёл Zota 20", "48500"), orderRow("2", "BR-1", "Горелка", "30000")});
        db.SetCell(1, 1, 3, "2");
        db.Close();
    }
    TRegisterSheets before;
    QVector<QStringList> inCopy;  // the program's copy, learned on its side
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
        before = reg.Sheets();
        EXPECT_EQ(reg.DataBase().SheetName(TRegisterCopy::kProductsSheet), QString());
        ASSERT_EQ(reg.ProductRows().size(), 2);
        // A cancelled action takes the catalogue back too.
        {
            TRegisterAction action(reg);
            reg.PutProducts({entry("X-1", "Котёл пробный", "1")});
            EXPECT_EQ(reg.ProductRows().size(), 3);
        }
        EXPECT_EQ(reg.ProductRows(), before.products);

        TOrder order;
        order.AddProduct("ZT-20", "Котёл Zota 20", "20 кВт", "нет", 1, "шт.", 47000, 0, "Россия");
        order.AddProduct("KZ-1", "Дымоход", "", "нет", 2, "м", 1200, 0, "Россия");
        order.Save(reg, "ООО Тепло", QDate(2026, 12, 17), 7);
        reg.RemoveProducts({KeyOf("BR-1", "")});
        inCopy = reg.ProductRows();
        reg.Close();
    }
    TDataBase db(copy.path, SharedOffice());
    const TRegisterCopy byOffice = TRegisterCopy::Load(db);
    db.Close();
    const std::optional<TRegisterCopy> byProgram = TRegisterCopy::Read(copy.path);
    ASSERT_TRUE(byProgram);
    for (const TRegisterCopy* read : {&byOffice, &*byProgram}) {
        ASSERT_TRUE(read->hasProducts);
        const QVector<QStringList>& products = read->products.Rows();
        EXPECT_EQ(products, inCopy);
        ASSERT_EQ(products.size(), 2);
        // The entry learned keeps its price (the line's was a discount), takes the line's power.
        EXPECT_EQ(products[0].value(kArticle), "ZT-20");
        EXPECT_EQ(products[0].value(kPrice), "48500");
        EXPECT_EQ(products[0].value(kPower), "20 кВт");
        EXPECT_EQ(products[1].value(kName), "Дымоход");
        EXPECT_EQ(products[1].value(kPrice), "1200");
        EXPECT_EQ(read->buyers, before.buyers);
        EXPECT_EQ(read->orders.mid(0, 2), before.orders);
        EXPECT_EQ(read->orders.size(), 4);
    }
    TDataBase again(copy.path, SharedOffice());
    EXPECT_EQ(again.GetBlock(1, 1, TRegisterCopy::kProductsSheet, kColumns, 1).value(0), Headings());
    again.Close();
}

// A "Товары" sheet kept before entries named who changed them reads as it is; a change adds the
// column's heading and fills it for the entry changed, the other entries read as they were.
TEST(WorkbookCatalogue, ASheetOfNineColumnsTakesWhoChangedAnEntry)
{
    RegisterCopy copy;
    {
        TDataBase db(copy.path, SharedOffice());
        db.MakeSheet(TRegisterCopy::kProductsSheet, TRegisterCopy::ProductsSheetName(), Headings().mid(0, kChangedBy));
        db.SetRows(1, 2, TRegisterCopy::kProductsSheet,
                   {entry("ZT-20", "Котёл Zota 20", "48500").mid(0, kChangedBy),
                    entry("BR-1", "Горелка", "30000").mid(0, kChangedBy)});
        db.Close();
    }
    QVector<QStringList> inCopy;
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
        const QStringList seen = reg.ProductRows().value(0);
        ASSERT_EQ(seen, entry("ZT-20", "Котёл Zota 20", "48500"));
        QStringList mine = seen;
        mine[kPrice] = "47000";
        mine[kChangedBy] = "7";
        reg.ChangeCatalogue([&](const TRows&) { return QVector<TChange>{{seen, mine}}; });
        inCopy = reg.ProductRows();
        reg.Close();
    }
    TDataBase db(copy.path, SharedOffice());
    const TRegisterCopy byOffice = TRegisterCopy::Load(db);
    EXPECT_EQ(db.GetBlock(1, 1, TRegisterCopy::kProductsSheet, kColumns, 1).value(0), Headings());
    db.Close();
    const std::optional<TRegisterCopy> byProgram = TRegisterCopy::Read(copy.path);
    ASSERT_TRUE(byProgram);
    for (const TRegisterCopy* read : {&byOffice, &*byProgram}) {
        EXPECT_EQ(read->products.Rows(), inCopy);
        EXPECT_EQ(read->products.Rows().value(0).value(kChangedBy), "7");
        EXPECT_EQ(read->products.Rows().value(1), entry("BR-1", "Горелка", "30000"));
    }
}

// The first catalogue change of an old register may be a removal: the sheet made then holds what
// the rows taught less the entry removed, read back from the file as in the copy.
TEST(WorkbookCatalogue, AFirstChangeThatRemovesLeavesTheRestOfWhatWasLearned)
{
    RegisterCopy copy;
    {
        TDataBase db(copy.path, SharedOffice());
        db.SetRows(1, 1, 2, {orderRow("1", "ZT-20", "Котёл Zota 20", "48500"), orderRow("2", "BR-1", "Горелка", "30000"),
                             orderRow("3", "KZ-1", "Дымоход", "1200")});
        db.Close();
    }
    QVector<QStringList> kept;
    {
        TWorkbookRegister reg(std::make_unique<TDataBase>(copy.path, SharedOffice()));
        reg.RemoveProducts({KeyOf("BR-1", "")});
        kept = reg.ProductRows();
        reg.Close();
    }
    ASSERT_EQ(kept.size(), 2);
    const std::optional<TRegisterCopy> read = TRegisterCopy::Read(copy.path);
    ASSERT_TRUE(read && read->hasProducts);
    EXPECT_EQ(read->products.Rows(), kept);
}
