// The register shared by several managers on a PostgreSQL server: a real server of this program's
// own (a cluster in a temporary folder, a Unix socket there), a new database for each test.
#include "office/Office.h"
#include "orders/OrderAccess.h"
#include "orders/OrderCatalogue.h"
#include "orders/OrderJournal.h"
#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "platform/AppError.h"
#include "platform/IniFile.h"
#include "orders/SalesReport.h"
#include "catalogue/Catalogue.h"
#include "register/OrderRow.h"
#include "register/workbook/RegisterCopy.h"
#include "register/RegisterTransfer.h"
#include "register/server/ServerRegister.h"
#include "register/server/ServerSchema.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/workbook/uDataBase.h"
#include "server/ServerConnection.h"
#include "server/ServerWords.h"
#include "session/RegisterCheck.h"
#include "session/RegisterCommands.h"
#include "session/Session.h"
#include "support/LocalServer.h"
#include "support/MemoryRegister.h"
#include "platform/DiskWait.h"
#include "support/BuyerScenario.h"
#include "support/PaymentScenario.h"
#include "support/ShipmentScenario.h"
#include "support/TestSupport.h"
#include "windows/Unit1.h"

#include <QDateTime>
#include <QDir>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include "windows/ServerWait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace testing_support;

namespace {

LocalServer*& serverSlot()
{
    static LocalServer* server = nullptr;
    return server;
}

// One server for the whole program, started before the first test and stopped after the last.
class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { serverSlot() = new LocalServer; }
    void TearDown() override
    {
        delete serverSlot();
        serverSlot() = nullptr;
    }
};
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server().error().isEmpty()) << server().error().toStdString();
        conninfo = server().NewDatabase();
    }
    static LocalServer& server() { return *serverSlot(); }
    // The register's tables read directly, as another client would.
    server::Connection::Rows query(const QString& sql)
    {
        server::Connection c(conninfo);
        return c.Query(sql);
    }
    // Every COMMIT of an action on this database takes Seconds (a deferred check on its id).
    void slowCommits(int seconds)
    {
        query(QString("CREATE FUNCTION slow_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM "
                      "pg_sleep(%1); RETURN NULL; END $$")
                  .arg(seconds));
        query("CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON actions_done DEFERRABLE INITIALLY DEFERRED "
              "FOR EACH ROW EXECUTE FUNCTION slow_commit()");
    }
    // Another connection's COMMIT is under way on this database.
    bool commitUnderWay()
    {
        return query("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                     "pg_backend_pid() AND backend_type = 'client backend' AND query = 'COMMIT' AND state = 'active'")
                   .value(0)
                   .value(0) == "1";
    }
    QString conninfo;
};

QStringList orderRow(const QString& number, const QString& code, const QString& article)
{
    return {number, "17.12.2026", "ООО \"Тепло\"", article, "Котёл", "25 кВт", "", "1", "шт.", "1500,5", "0", "Россия",
            code};
}

TCompany buyer(const QString& name, const QString& inn = QString())
{
    TCompany c;
    c.name = name;
    c.inn = inn;
    c.kpp = inn.isEmpty() ? QString() : "773601001";
    c.legal_address = "г. Энск, ул. Садовая, д. 1";
    c.maker = "Россия";
    c.action_basis = "устава";
    return c;
}

// What a register says about itself after a day's work, for comparing two engines.
struct DayAnswers {
    QStringList names;
    QString found, foundInside, same, sameNone;
    qint32 emptyCounter = -1, first = -1, second = -1, givenBack = -1, last = -1;
    QVector<QStringList> rows;
    QString cancelled;
};

DayAnswers work(TRegister& reg)
{
    DayAnswers a;
    reg.AppendBuyer(buyer("ООО \"Тепло\"", "7707083893"));
    reg.AppendBuyer(buyer("Тепло"));
    reg.AppendBuyer(buyer("ИП Ёлкин"));
    a.names = reg.BuyerNames();
    a.found = reg.FindBuyer("Тепло").value_or(TCompany()).legal_address + "|" +
              reg.FindBuyer("Тепло").value_or(TCompany()).name;
    a.foundInside = reg.FindBuyer("Тепл").has_value() ? "found" : "none";
    const auto same = reg.FindSameBuyer(buyer("ООО «Другое имя»", "7707083893"));
    a.same = same ? QString("%1 %2").arg(same->Row).arg(same->Name) : "none";
    const auto sameByName = reg.FindSameBuyer(buyer("ип елкин"));
    a.sameNone = sameByName ? QString("%1 %2").arg(sameByName->Row).arg(sameByName->Name) : "none";
    a.emptyCounter = reg.LastOrderNumber();
    a.first = reg.TakeOrderNumber();
    a.second = reg.TakeOrderNumber();
    a.givenBack = reg.GiveBackOrderNumber();
    reg.WriteOrderRows({orderRow("1", "7171226", "К-1"), orderRow("1", "7171226", "К-2")});
    // Another order whose article holds the first one's code: never taken for it.
    reg.WriteOrderRows({orderRow("12", "71712212", "7171226")});
    reg.DeleteOrderRows("7171226", "1");
    reg.WriteOrderRows({orderRow("1", "7171226", "К-3")});
    {
        TRegisterAction action(reg);
        reg.TakeOrderNumber();
        reg.WriteOrderRows({orderRow("2", "7171227", "отменён")});
        reg.AppendBuyer(buyer("Отменённый"));
    }
    a.last = reg.LastOrderNumber();
    a.rows = reg.OrderRows();
    a.cancelled = reg.BuyerNames().join(",");
    return a;
}

}  // namespace

// The server, and the register the rules' tests keep in memory, answer every question of the
// program as the workbook does, for the same day's work.
TEST_F(ServerTest, AnswersAsTheWorkbookDoes)
{
    RegisterCopy copy;
    TWorkbookRegister book(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    TServerRegister onServer(conninfo);
    const DayAnswers expected = work(book);
    const DayAnswers got = work(onServer);
    book.Close();
    MemoryRegister memory;
    const DayAnswers inMemory = work(memory);
    for (const DayAnswers* other : {&got, &inMemory}) {
        EXPECT_EQ(other->names, expected.names);
        EXPECT_EQ(other->found, expected.found);
        EXPECT_EQ(other->same, expected.same);
        EXPECT_EQ(other->sameNone, expected.sameNone);
        EXPECT_EQ(QList<qint32>({other->emptyCounter, other->first, other->second, other->givenBack, other->last}),
                  QList<qint32>({0, 1, 2, 1, 1}));
        EXPECT_EQ(other->rows, expected.rows);
        EXPECT_EQ(other->cancelled, expected.cancelled);
    }
    EXPECT_EQ(got.names, expected.names);
    EXPECT_EQ(got.found, expected.found);
    EXPECT_EQ(got.foundInside, "none");
    EXPECT_EQ(got.same, expected.same);
    EXPECT_EQ(got.same, "1 ООО \"Тепло\"");
    EXPECT_EQ(got.sameNone, expected.sameNone);
    EXPECT_EQ(QList<qint32>({got.emptyCounter, got.first, got.second, got.givenBack, got.last}),
              QList<qint32>({0, 1, 2, 1, 1}));
    EXPECT_EQ(got.rows, expected.rows);
    EXPECT_EQ(got.cancelled, expected.cancelled);
    EXPECT_FALSE(got.cancelled.contains("Отменённый"));
    onServer.Close();
}

namespace {
// The catalogue in one order, as engines keep their entries in orders of their own.
QVector<QStringList> sorted(QVector<QStringList> rows)
{
    for (QStringList& row : rows)
        row[catalogue::kChanged].clear();
    std::sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
        return catalogue::KeyOf(a) < catalogue::KeyOf(b);
    });
    return rows;
}

// A day with the catalogue: a price list with a product twice, an order that teaches it, an
// entry removed. Gives the catalogue after it.
QVector<QStringList> catalogueDay(TRegister& reg)
{
    const auto entry = [](const QString& article, const QString& name, const QString& price) {
        QStringList row(catalogue::kColumns);
        row[catalogue::kArticle] = article;
        row[catalogue::kName] = name;
        row[catalogue::kPrice] = price;
        row[catalogue::kIgnition] = "0";
        return row;
    };
    reg.PutProducts({entry("ZT-20", "Котёл Zota 20", "48500"), entry("BR-1", "Горелка", "30000"),
                     entry("zt-20", "Котёл Zota 20", "49900"), entry("", "Розжиг", "3000")});
    TOrder order;
    order.AddProduct("ZT-20", "Котёл Zota 20", "20 кВт", "нет", 1, "шт.", 45000, 0, "Россия");
    order.AddProduct("KZ-1", "Дымоход", "", "нет", 2, "м", 1200, 0, "Россия");
    order.Save(reg, "ООО Тепло", QDate(2026, 12, 17), 7);
    reg.RemoveProducts({catalogue::KeyOf("BR-1", "")});
    return reg.ProductRows();
}
}  // namespace

// The catalogue answers on the server as in the workbook, and a second program reading only what
// changed since its last read sees what the first one added, changed and removed.
TEST_F(ServerTest, TheCatalogueIsTheSameOnBothEnginesAndBetweenPrograms)
{
    RegisterCopy copy;
    TWorkbookRegister book(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    TServerRegister first(conninfo);
    TServerRegister second(conninfo);
    EXPECT_TRUE(second.ProductRows().isEmpty());  // read once: later reads are of changes
    const QVector<QStringList> expected = catalogueDay(book);
    book.Close();
    EXPECT_EQ(sorted(catalogueDay(first)), sorted(expected));
    MemoryRegister memory;
    EXPECT_EQ(sorted(catalogueDay(memory)), sorted(expected));
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(sorted(second.ProductRows()), sorted(expected));
    EXPECT_EQ(sorted(TServerRegister(conninfo).ProductRows()), sorted(expected));
    QStringList changed = expected[0];
    changed[catalogue::kPrice] = "1";
    second.PutProducts({changed});
    second.RemoveProducts({catalogue::KeyOf(expected[1])});
    EXPECT_EQ(sorted(first.ProductRows()), sorted(second.ProductRows()));
    EXPECT_EQ(first.ProductRows().size(), 2);
    first.Close();
    second.Close();
}

// The sales report reads the same from the server as from the workbook: each grouping's rows.
TEST_F(ServerTest, TheSalesReportIsTheSameOnBothEngines)
{
    RegisterCopy copy;
    TWorkbookRegister book(std::make_unique<TDataBase>(copy.path, SharedOffice()));
    TServerRegister onServer(conninfo);
    SaleDay(book);
    SaleDay(onServer);
    const sales::TFacts fromBook = sales::Read(book.OrderRows());
    const sales::TFacts fromServer = sales::Read(onServer.OrderRows());
    book.Close();
    onServer.Close();
    for (auto by : {sales::Grouping::Month, sales::Grouping::Manager, sales::Grouping::Buyer, sales::Grouping::Product}) {
        const sales::TReport a = sales::Build(fromBook, QDate(2025, 1, 1), QDate(2026, 12, 31), by);
        const sales::TReport b = sales::Build(fromServer, QDate(2025, 1, 1), QDate(2026, 12, 31), by);
        ASSERT_EQ(a.rows.size(), b.rows.size()) << int(by);
        for (int i = 0; i < a.rows.size(); ++i) {
            EXPECT_EQ(a.rows[i].label, b.rows[i].label);
            EXPECT_EQ(a.rows[i].orders, b.rows[i].orders);
            EXPECT_EQ(a.rows[i].sum, b.rows[i].sum);
        }
        EXPECT_EQ(b.sum, 225000) << int(by);
        EXPECT_EQ(b.orders, 4);
    }
}

namespace {

// Runs Other once while the calling program waits for the server (a lock another program holds):
// the moment two programs meet is made, not hoped for.
class WhileWaiting {
public:
    explicit WhileWaiting(std::function<void()> Other)
    {
        server::Connection::SetWaitHook([this, other = std::move(Other)](int waited, int) {
            if (waited < 0 || ran)
                return;
            ran = true;
            other();
        });
    }
    ~WhileWaiting() { server::Connection::SetWaitHook({}); }
    bool ran = false;
};

// The manager's change of one field of an entry he saw as From.
QStringList changeEntry(TRegister& reg, const QStringList& from, int column, const QString& value)
{
    QStringList to = from;
    to[column] = value;
    to[catalogue::kChanged] = "17.12.2026 14:05";
    to[catalogue::kChangedBy] = "2";
    reg.ChangeCatalogue([&](const catalogue::TRows&) { return QVector<catalogue::TChange>{{from, to}}; });
    return to;
}

}  // namespace

// Two managers with one entry open: a change made from what another changed or removed since is
// refused, naming who and what, whether it comes after the other or while the other is being
// kept; nothing of either is lost. An order line teaches only what its manager changed.
TEST_F(ServerTest, TwoManagersChangingOneEntryNeitherUndoesTheOther)
{
    TServerRegister first(conninfo), second(conninfo);
    const QStringList seen = CatalogueEntry("ZT-20", "Котёл Zota 20", "1000");
    first.PutProducts({seen});
    ASSERT_EQ(second.ProductRows(), QVector<QStringList>{seen});
    // The first manager's price is being kept while the second's maker waits for it: refused.
    QStringList priced = seen;
    priced[catalogue::kPrice] = "1200";
    priced[catalogue::kChanged] = "17.12.2026 14:05";
    priced[catalogue::kChangedBy] = "1";
    {
        TRegisterAction held(first);
        first.ChangeCatalogue([&](const catalogue::TRows&) { return QVector<catalogue::TChange>{{seen, priced}}; });
        WhileWaiting meeting([&] { held.Commit(); });
        try {
            changeEntry(second, seen, catalogue::kMaker, "Zota");
            FAIL() << "the maker undid the price";
        } catch (const CatalogueConflictError& e) {
            EXPECT_TRUE(e.text().startsWith("Товар «Котёл Zota 20» изменил менеджер 1 ")) << e.text().toStdString();
            EXPECT_TRUE(e.text().endsWith(": цена 1\u00A0200,00.")) << e.text().toStdString();
            EXPECT_EQ(e.conflict.Now, priced);
        }
        EXPECT_TRUE(meeting.ran);
    }
    EXPECT_EQ(first.ProductRows(), QVector<QStringList>{priced});
    // Made again from what stands now, the maker goes through and the price stays.
    const QStringList made = changeEntry(second, priced, catalogue::kMaker, "Zota");
    EXPECT_EQ(first.ProductRows().value(0).value(catalogue::kPrice), "1200");
    // A removed entry does not come back; a rename and an edit do not leave both.
    first.ChangeCatalogue([&](const catalogue::TRows&) { return QVector<catalogue::TChange>{{made, {}}}; });
    EXPECT_THROW(changeEntry(second, made, catalogue::kArticle, "ZT-21"), CatalogueConflictError);
    EXPECT_TRUE(first.ProductRows().isEmpty());

    // A price list loaded by one manager is not undone by an order line the other filled before it.
    const QStringList listed = CatalogueEntry("ZT-20", "Котёл Zota 20", "1000");
    first.PutProducts({listed});
    TProduct line;
    FillFromCatalogue(second.ProductRows().value(0), line);
    line.Amount = 2;
    line.Origin = CatalogueRowOf(line, QString());
    line.Power = "20 кВт";  // the manager's own change
    QStringList loaded = listed;
    loaded[catalogue::kPrice] = "1300";
    loaded[catalogue::kMaker] = "Zota";
    first.PutProducts({loaded});
    TOrder order;
    order.AddProduct(line);
    order.Save(second, "ООО \"Тепло\"", QDate(2026, 12, 17), 2);
    const QStringList after = first.ProductRows().value(0);
    EXPECT_EQ(after.value(catalogue::kPrice), "1300");
    EXPECT_EQ(after.value(catalogue::kMaker), "Zota");
    EXPECT_EQ(after.value(catalogue::kPower), "20 кВт");
    EXPECT_EQ(after.value(catalogue::kChangedBy), "2");
    first.Close();
    second.Close();
}

// Two programs with one order open: the save that waits for the other's finds the order changed
// and is refused in words; the register keeps the first, and the second keeps its own lines.
TEST_F(ServerTest, TwoProgramsSavingOneOrderAtOnceNeitherUndoesTheOther)
{
    TServerRegister first(conninfo), second(conninfo);
    TOrder saved;
    saved.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 100, 0, "");
    saved.Save(first, "ООО \"Тепло\"", QDate(2026, 12, 17), 1);
    const auto opened = [&](TRegister& reg) {
        return OrderFromRows(reg.OrderRows(), saved.Code, FormatWhole(saved.Number));
    };
    TOrder mine = opened(first), theirs = opened(second);
    mine.Products[0].Amount = 2;
    theirs.Products[0].Price = 150;
    {
        TRegisterAction held(first);
        mine.Save(first, mine.BuyerName, mine.Date, 1);
        WhileWaiting meeting([&] { held.Commit(); });
        EXPECT_THROW(theirs.Save(second, theirs.BuyerName, theirs.Date, 2), OrderChangedError);
        EXPECT_TRUE(meeting.ran);
    }
    const TOrder now = opened(second);
    ASSERT_EQ(now.ProductCount(), 1);
    EXPECT_EQ(now.Products[0].Amount, 2u);
    EXPECT_EQ(now.Products[0].Price, 100);
    EXPECT_EQ(theirs.Products[0].Price, 150);
    EXPECT_EQ(query(QString("SELECT count(*) FROM order_lines WHERE code = '%1'").arg(saved.Code)),
              server::Connection::Rows({{"1"}}));
    first.Close();
    second.Close();
}

TEST_F(ServerTest, SchemaIsCreatedOnceAndVersioned)
{
    // Two programs starting at once on a new database: one creates, the other finds.
    std::vector<std::thread> starts;
    QStringList failures;
    std::mutex mutex;
    for (int i = 0; i < 3; ++i)
        starts.emplace_back([&] {
            try {
                TServerRegister reg(conninfo);
            } catch (const AppError& e) {
                std::lock_guard<std::mutex> lock(mutex);
                failures << e.text();
            }
        });
    for (auto& t : starts)
        t.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    server::Connection::Rows versions;
    for (int v = 1; v <= server_schema::kVersion; ++v)
        versions << QStringList{QString::number(v)};
    EXPECT_EQ(query("SELECT version FROM orderdesk_schema ORDER BY version"), versions);
    EXPECT_EQ(query("SELECT count(*) FROM order_counter"), server::Connection::Rows({{"1"}}));

    // A register a newer program has changed is not touched by this one.
    query(QString("INSERT INTO orderdesk_schema (version) VALUES (%1)").arg(server_schema::kVersion + 1));
    try {
        TServerRegister reg(conninfo);
        FAIL() << "a newer schema was opened";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("более новой версии программы")) << e.text().toStdString();
    }
}

// A register made by the first version of the tables, with its data, is brought up to date by
// the next program that connects, and read and written as any other.
TEST_F(ServerTest, OlderSchemaIsBroughtUpToDateWithItsData)
{
    {
        server::Connection c(conninfo);
        server_schema::Prepare(c, 1);
        c.Execute("INSERT INTO order_lines (number, order_date, buyer_name, article, name, price, code) "
                  "VALUES ('1', '16.12.2026', 'ООО \"Тепло\"', 'К-1', 'Котёл', '100', '117121'), "
                  "('2', '17.12.2026', 'ООО \"Тепло\"', 'к-1 ', 'Котёл КВ', '120', '117122')");
        c.Execute("UPDATE order_counter SET value = '1'");
    }
    TServerRegister reg(conninfo);
    EXPECT_EQ(query("SELECT max(version) FROM orderdesk_schema"),
              server::Connection::Rows({{QString::number(server_schema::kVersion)}}));
    ASSERT_EQ(reg.OrderRows().size(), 2);
    // The catalogue is learned from the rows already there, the later row of an article winning.
    const QVector<QStringList> learned = reg.ProductRows();
    ASSERT_EQ(learned.size(), 1);
    EXPECT_EQ(learned[0].value(catalogue::kName), "Котёл КВ");
    EXPECT_EQ(learned[0].value(catalogue::kPrice), "120");
    query("DELETE FROM order_lines WHERE number = '2'");
    TOrder order;
    order.AddProduct("А-1", "Горелка", "", "", 1, "шт.", 100, 0, "");
    order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 17), 1);
    EXPECT_EQ(order.Number, 2u);
    EXPECT_EQ(reg.OrderRows(), TServerRegister(conninfo).OrderRows());
    EXPECT_EQ(reg.OrderRows().size(), 2);
    EXPECT_EQ(reg.ProductRows().size(), 2);
}

// Numbers and dates are kept typed: the server sums them. Tables of the version before are
// brought over with what reads typed and what does not kept as it was, which the program reads
// as before; the program's own texts read back as it wrote them, so that a saved order is not
// taken for one changed since.
TEST_F(ServerTest, NumbersAndDatesAreKeptTypedAndWhatDoesNotReadIsKeptAsItWas)
{
    const QString nbsp = QString(QChar(0x00A0));
    const QStringList readable = {"5", "16.12.2026", "ООО \"Тепло\"", "К-1", "Котёл", "25 кВт", "", " 2",
                                  "шт.", "1" + nbsp + "500,50", "300", "Россия", "1161225", "", ""};
    const QStringList unreadable = {"5", "31.02.2026", "ООО \"Тепло\"", "К-2", "Горелка", "", "", "2,5",
                                    "шт.", "договорная", "1 500,555", "", "1161225", "", ""};
    {
        server::Connection c(conninfo);
        server_schema::Prepare(c, 7);
        server_schema::InsertRows(c, "order_lines", server_schema::kOrderColumns, {readable, unreadable}, QString(), 7);
        c.Execute("UPDATE order_counter SET value = '5'");
        server_schema::InsertRows(c, "products", {"key", "article", "name", "price"},
                                  {{"к-9", "К-9", "Бункер", "по запросу"}}, QString(), 7);
    }
    TServerRegister reg(conninfo);
    EXPECT_TRUE(reg.OpeningNote().contains("не прочитались как число или дата: 5;")) << reg.OpeningNote().toStdString();
    EXPECT_TRUE(reg.OpeningNote().contains("unread")) << reg.OpeningNote().toStdString();
    EXPECT_EQ(query("SELECT number, order_date, amount, price, first_ignition_cost, unread FROM order_lines "
                    "ORDER BY position"),
              server::Connection::Rows({{"5", "2026-12-16", "2", "1500.50", "300.00", ""},
                                        {"5", "", "", "", "",
                                         "{\"price\": \"договорная\", \"amount\": \"2,5\", \"order_date\": "
                                         "\"31.02.2026\", \"first_ignition_cost\": \"1 500,555\"}"}}));
    EXPECT_EQ(query("SELECT value FROM order_counter"), server::Connection::Rows({{"5"}}));
    // What read is read in the program's own form; what did not, exactly as it was.
    QStringList typedForm = readable;
    typedForm[7] = "2";
    typedForm[9] = "1500,5";
    EXPECT_EQ(reg.OrderRows(), QVector<QStringList>({typedForm, unreadable}));
    EXPECT_EQ(reg.Catalogue().Rows().value(0).value(catalogue::kPrice), "по запросу");
    EXPECT_EQ(reg.LastOrderNumber(), 5);

    // The program's own values, a price of three decimals among them, read back as it wrote them:
    // saving again finds the order as it left it.
    TOrder order;
    order.AddProduct("А-1", "Котёл", "", "", 3, "шт.", 1500.5, 0.125, "");
    order.AddProduct("А-2", "Горелка", "", "", -1, "шт.", 0, 12345678901.23, "");
    order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 18), 7);
    EXPECT_EQ(reg.HoldOrder(order.Code, FormatWhole(order.Number)), order.Rows());
    order.Products[0].Amount = 4;
    EXPECT_NO_THROW(order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 18), 7));
    // Sums in the server: 4 × 1 500,50 + 2 × 1 500,50, the kopecks exact.
    EXPECT_EQ(query("SELECT sum(amount * price) FROM order_lines WHERE price IS NOT NULL"),
              server::Connection::Rows({{"9003.00"}}));
    EXPECT_EQ(query("SELECT unread FROM order_lines WHERE article = 'А-1'"),
              server::Connection::Rows({{"{\"first_ignition_cost\": \"0,125\"}"}}));
    // A changed row's history reads in the same texts.
    const QVector<TRegister::THistoryEntry> history = reg.OrderHistory(order.Code, FormatWhole(order.Number));
    ASSERT_EQ(history.size(), 2);
    QStringList before = order.Rows()[0];
    before[order_row::kAmount] = "3";
    EXPECT_EQ(history[0].before.value(0), before);
}

TEST_F(ServerTest, CounterThatIsNotANumberIsNamedAndNothingChanges)
{
    TServerRegister reg(conninfo);
    query("UPDATE order_counter SET value = NULL, unread = '{\"value\": \"сорок\"}'");
    TOrder order;
    order.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 100, 0, "");
    try {
        order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 17), 7);
        FAIL() << "saved with a broken counter";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "Счётчик заказов в базе данных (таблица order_counter на сервере) не является числом: "
                            "«сорок». Исправьте его и сохраните заказ снова.");
    }
    EXPECT_TRUE(order.Code.isEmpty());
    EXPECT_EQ(query("SELECT count(*) FROM order_lines"), server::Connection::Rows({{"0"}}));
}

// Two managers on one register: what one adds shows at the other's next read, and an order saved
// again after the other took a number keeps its own.
TEST_F(ServerTest, TwoManagersShareBuyersAndTheCounter)
{
    TServerRegister first(conninfo);
    TServerRegister second(conninfo);
    EXPECT_TRUE(second.BuyerNames().isEmpty());
    first.AppendBuyer(buyer("ООО \"Тепло\""));
    EXPECT_EQ(second.BuyerNames(), QStringList{"ООО \"Тепло\""});

    // Buyers added at the same moment get rows of their own.
    std::vector<std::thread> adds;
    for (TServerRegister* reg : {&first, &second})
        adds.emplace_back([reg] {
            for (int i = 0; i < 20; ++i)
                reg->AppendBuyer(buyer(QString("Покупатель %1").arg(i)));
        });
    for (auto& t : adds)
        t.join();
    EXPECT_EQ(query("SELECT count(DISTINCT row_number), max(row_number), count(*) FILTER (WHERE id = row_number::text) "
                    "FROM buyers"),
              server::Connection::Rows({{"41", "41", "41"}}));

    TOrder mine, theirs;
    mine.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 100, 0, "");
    theirs.AddProduct("Б-1", "Горелка", "", "", 2, "шт.", 50, 0, "");
    mine.Save(first, "ООО \"Тепло\"", QDate(2026, 12, 17), 1);
    theirs.Save(second, "ООО \"Тепло\"", QDate(2026, 12, 17), 2);
    mine.AddProduct("А-2", "Бункер", "", "", 1, "шт.", 10, 0, "");
    mine.Save(first, "ООО \"Тепло\"", QDate(2026, 12, 17), 1);
    EXPECT_EQ(mine.Number, 1u);
    EXPECT_EQ(mine.Code, "117121");
    EXPECT_EQ(theirs.Number, 2u);
    EXPECT_EQ(query("SELECT number, code, count(*) FROM order_lines GROUP BY number, code ORDER BY number"),
              server::Connection::Rows({{"1", "117121", "2"}, {"2", "217122", "1"}}));
    EXPECT_EQ(first.LastOrderNumber(), 2);
}

// A program that read the order rows once reads only what changed since, and still sees exactly
// what a program reading them afresh sees: orders saved, saved again and deleted by another
// manager, and rows changed, deleted or emptied by hand on the server.
TEST_F(ServerTest, OrderRowsReadAgainMatchAFreshRead)
{
    TServerRegister mine(conninfo);
    TServerRegister other(conninfo);
    TOrder first, second;
    first.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 100, 0, "");
    second.AddProduct("Б-1", "Горелка", "", "", 2, "шт.", 50, 0, "");
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"nothing yet", [] {}},
        {"an order saved", [&] { first.Save(other, "ООО \"Тепло\"", QDate(2026, 12, 17), 2); }},
        {"another saved", [&] { second.Save(other, "ООО \"Тепло\"", QDate(2026, 12, 17), 2); }},
        {"the first saved again with a line more",
         [&] {
             first.AddProduct("А-2", "Бункер", "", "", 1, "шт.", 10, 0, "");
             first.Save(other, "ООО \"Тепло\"", QDate(2026, 12, 17), 2);
         }},
        {"nothing changed", [] {}},
        {"a row changed by hand", [&] { query("UPDATE order_lines SET price = '99' WHERE article = 'Б-1'"); }},
        {"a row deleted by hand", [&] { query("DELETE FROM order_lines WHERE article = 'А-1'"); }},
        {"saved by this program itself, over the change by hand as the manager chose",
         [&] {
             second.StoredRows = OrderFromRows(mine.OrderRows(), second.Code, FormatWhole(second.Number)).StoredRows;
             second.Save(mine, "ООО \"Тепло\"", QDate(2026, 12, 17), 1);
         }},
        {"an order deleted whole by hand", [&] { query("DELETE FROM order_lines WHERE article = 'Б-1'"); }},
        {"every row emptied by hand", [&] { query("TRUNCATE order_lines"); }},
        {"saved after that, its rows gone as the manager was told",
         [&] {
             first.StoredRows.emplace();
             first.Save(other, "ООО \"Тепло\"", QDate(2026, 12, 17), 2);
         }},
    };
    for (const auto& s : steps) {
        s.change();
        TServerRegister fresh(conninfo);
        EXPECT_EQ(mine.OrderRows(), fresh.OrderRows()) << s.step;
        // The "Заказы" entries kept up to date say what entries made from every row say.
        EXPECT_EQ(SummaryTexts(mine.OrderSummaries()), SummaryTexts(SummarizeOrders(fresh.OrderRows()))) << s.step;
    }
    EXPECT_EQ(mine.OrderRows().size(), 2);
}

// A long read shares the texts of cells met lately in a column and is made on two threads: every
// cell still comes back as written, texts that collide in what it remembers, columns whose cells
// never repeat, and texts kept as they were among typed ones included.
TEST_F(ServerTest, ALongReadGivesBackEveryCellAsWritten)
{
    TRegisterSheets sheets;
    constexpr int kRows = 25000;  // past the split between two threads
    for (int r = 0; r < kRows; ++r) {
        const int order = r / 3 + 1;
        sheets.orders << QStringList{QString::number(order),
                                     QString("%1.0%2.2026").arg(10 + r % 19).arg(1 + r % 9),
                                     QString("ООО \"Покупатель %1\"").arg(order % 700),
                                     QString("А-%1").arg(r % 300),  // more texts than it remembers per column
                                     QString("Котёл %1").arg(r),    // never the same twice
                                     r % 2 ? "25 кВт" : "",
                                     "",
                                     QString::number(1 + r % 4),
                                     r % 5 ? "шт." : "компл.",
                                     r % 97 ? QString("%1,5").arg(1000 + r % 400) : QString("договорная"),
                                     r % 89 ? QString("300") : QString("по месту"),
                                     "Россия",
                                     QString("1%1").arg(order),
                                     "7707083893",
                                     ""};
    }
    sheets.counter = QString::number(kRows / 3 + 1);
    {
        TServerRegister reg(conninfo);
        reg.Fill(sheets);
    }
    TServerRegister fresh(conninfo);
    const QVector<QStringList> read = fresh.OrderRows();
    ASSERT_EQ(read.size(), kRows);
    for (int r = 0; r < kRows; ++r)
        ASSERT_EQ(read[r], sheets.orders[r]) << "row " << r;
}

namespace {

// The copies of the helper that save orders, started to begin at one moment.
struct Savers {
    // PauseAt: each copy stops inside the save of that order (0: none).
    Savers(const QString& conninfo, const QList<int>& managers, int count, int lines, int pauseAt = 0)
    {
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
        for (int manager : managers) {
            auto* p = new QProcess;
            p->start(SERVER_ORDERS, {conninfo, QString::number(manager), QString::number(count),
                                     QString::number(lines), QString::number(start), QString::number(pauseAt)});
            processes << p;
        }
    }
    ~Savers() { qDeleteAll(processes); }
    // The codes and numbers each copy printed once a save had answered.
    QVector<QPair<QString, QString>> done() const
    {
        QVector<QPair<QString, QString>> saved;
        for (QProcess* p : processes)
            for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
                const QList<QByteArray> w = line.split(' ');
                if (w.size() == 3 && w[0] == "done")
                    saved << qMakePair(QString::fromUtf8(w[1]), QString::fromUtf8(w[2]));
            }
        return saved;
    }
    QList<QProcess*> processes;
};

}  // namespace

TEST_F(ServerTest, TwoProgramsSave200OrdersEachAtOnce)
{
    TServerRegister(conninfo).Close();  // the schema exists before both start
    Savers savers(conninfo, {1, 2}, 200, 3);
    for (QProcess* p : savers.processes) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const auto saved = savers.done();
    ASSERT_EQ(saved.size(), 400);
    QSet<QString> numbers;
    for (const auto& s : saved)
        numbers << s.second;
    EXPECT_EQ(numbers.size(), 400) << "two orders got the same number";
    EXPECT_EQ(query("SELECT count(DISTINCT number), min(number::int), max(number::int), count(*) FROM order_lines"),
              server::Connection::Rows({{"400", "1", "400", "1200"}}));
    // Every order's three rows under its own code and number.
    EXPECT_EQ(query("SELECT count(*) FROM (SELECT code, number FROM order_lines GROUP BY code, number "
                    "HAVING count(*) = 3) whole"),
              server::Connection::Rows({{"400"}}));
    EXPECT_EQ(query("SELECT value FROM order_counter"), server::Connection::Rows({{"400"}}));
}

// A program killed at a random moment while it saves 100-line orders one after another: every order
// is there with all its rows or not at all, and the counter never skips a number.
TEST_F(ServerTest, ProgramKilledInTheMiddleOfASaveLeavesWholeOrders)
{
    TServerRegister(conninfo).Close();
    const qsizetype torn = server().Log().count("open transaction");
    qint64 answered = 0;
    for (int round = 0; round < 5; ++round) {
        // Killed inside the save of its first, second, … order: said by the saver itself.
        Savers savers(conninfo, {round + 1}, 0, 100, round % 3 + 1);
        QProcess* p = savers.processes.front();
        ASSERT_TRUE(p->waitForStarted());
        while (!p->peek(p->bytesAvailable()).contains("inside"))
            ASSERT_TRUE(p->waitForReadyRead(60000)) << "the saver did not reach the middle of a save";
        ::kill(p->processId(), SIGKILL);
        p->waitForFinished();
        const auto saved = savers.done();
        answered += saved.size();
        for (const auto& s : saved)
            EXPECT_EQ(query(QString("SELECT count(*) FROM order_lines WHERE code = '%1'").arg(s.first)),
                      server::Connection::Rows({{"100"}}))
                << "an order that answered is not whole: " << s.first.toStdString();
    }
    EXPECT_GT(answered, 0) << "no save answered before the kills";
    // The server saw every connection end with a save under way (it says so as it notices).
    WaitUntil([&] { return server().Log().count("open transaction") >= torn + 5; }, 30000, 50);
    EXPECT_EQ(server().Log().count("open transaction"), torn + 5);
    EXPECT_EQ(query("SELECT count(*) FROM (SELECT code FROM order_lines GROUP BY code HAVING count(*) <> 100) torn"),
              server::Connection::Rows({{"0"}}));
    const auto numbers = query("SELECT count(DISTINCT number), coalesce(max(number::int), 0) FROM order_lines").front();
    EXPECT_EQ(numbers[0], numbers[1]) << "numbers skipped or taken twice";
    EXPECT_EQ(query("SELECT value FROM order_counter").front().front(), numbers[1]);
}

TEST_F(ServerTest, LostConnectionFailsTheActionItMetAndTheNextReconnects)
{
    TServerRegister reg(conninfo);
    reg.AppendBuyer(buyer("ООО \"Тепло\""));

    // Restarted while nobody worked: the next action connects again and is done.
    server().Restart();
    EXPECT_EQ(reg.TakeOrderNumber(), 1);

    // Restarted in the middle of an order's save: said, and nothing of it kept.
    TOrder order;
    for (int i = 0; i < 3; ++i)
        order.AddProduct("А-" + QString::number(i), "Котёл", "", "", 1, "шт.", 100, 0, "");
    {
        TRegisterAction action(reg);
        reg.TakeOrderNumber();
        server().Restart();
        try {
            reg.WriteOrderRows(order.Rows());
            FAIL() << "a write on a lost connection answered";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().startsWith("Связь с сервером базы данных «")) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("Действие не выполнено: в базе от него ничего не осталось. Следующее "
                                          "действие подключится к серверу заново."))
                << e.text().toStdString();
        }
    }
    EXPECT_EQ(reg.LastOrderNumber(), 1);
    EXPECT_EQ(query("SELECT count(*) FROM order_lines"), server::Connection::Rows({{"0"}}));

    // The server down: the manager hears where it was looked for; up again, work goes on.
    server().Stop();
    try {
        order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 17), 7);
        FAIL() << "saved with the server down";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().startsWith("Не удалось подключиться к серверу базы данных «host=")) << e.text().toStdString();
    }
    EXPECT_TRUE(order.Code.isEmpty());
    ASSERT_TRUE(server().Start());
    order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 17), 7);
    EXPECT_EQ(order.Number, 2u);
    EXPECT_EQ(query("SELECT count(*) FROM order_lines WHERE number = '2'"), server::Connection::Rows({{"3"}}));
}

// A server that stops answering (its process for this connection stopped) holds the manager for
// a bounded time: the window is painted meanwhile and says so after a second, and the action
// then fails in words; the server back, the next action connects again.
TEST_F(ServerTest, AServerThatStopsAnsweringHoldsTheManagerForABoundedTime)
{
    TServerRegister reg(conninfo);
    reg.AppendBuyer(buyer("ООО \"Тепло\""));
    const server::Connection::Rows backend =
        query("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
              "AND backend_type = 'client backend'");
    ASSERT_EQ(backend.size(), 1);
    const pid_t pid = pid_t(backend[0][0].toLongLong());
    ShowServerWaits();
    QString said;
    // Fires inside the wait: the server stays stopped until the call has returned.
    QTimer::singleShot(1500, [&] {
        if (QWidget* notice = ServerWaitNotice(); notice && notice->isVisible())
            said = static_cast<QLabel*>(notice)->text();
    });
    ::kill(pid, SIGSTOP);
    ASSERT_TRUE(WaitStopped(pid)) << "the server's process did not stop";
    QElapsedTimer waited;
    waited.start();
    try {
        reg.TakeOrderNumber();
        ADD_FAILURE() << "a stopped server answered";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("не отвечает")) << e.text().toStdString();
    }
    const qint64 ms = waited.elapsed();
    ::kill(pid, SIGCONT);
    server::Connection::SetWaitHook({});
    disk_wait::SetHook({});
    EXPECT_LT(ms, server::Connection::kAnswerLimitMs + 5000);
    EXPECT_TRUE(said.startsWith("Сервер не отвечает…")) << said.toStdString();
    EXPECT_EQ(ServerWaitNotice(), nullptr);
    EXPECT_EQ(reg.TakeOrderNumber(), 1);
}

// A program frozen in the middle of an action (its counter row locked) no longer blocks the other
// managers: the server ends its session within seconds and the next manager's action goes on.
TEST_F(ServerTest, AProgramFrozenInsideAnActionReleasesWhatItHeld)
{
    TServerRegister frozen(conninfo);
    TServerRegister other(conninfo);
    QElapsedTimer waited;
    {
        TRegisterAction action(frozen);
        EXPECT_EQ(frozen.TakeOrderNumber(), 1);
        // Nothing more comes from it while the other manager works.
        waited.start();
        EXPECT_EQ(other.TakeOrderNumber(), 1);
    }
    EXPECT_LT(waited.elapsed(), 15000);
    // The frozen program, going on, hears that its action was lost and works on afterwards.
    EXPECT_EQ(frozen.TakeOrderNumber(), 2);
}

// A call made from inside another's wait (a window's timer run while the server is slow) is
// refused in words, before it touches the call under way; that one goes on and is done.
TEST_F(ServerTest, ACallMadeWhileAnotherWaitsIsRefusedAndTheOtherGoesOn)
{
    TServerRegister reg(conninfo);
    reg.AppendBuyer(buyer("ООО \"Тепло\""));
    server::Connection holder(conninfo);
    holder.Execute("BEGIN");
    holder.Execute("LOCK TABLE buyers IN EXCLUSIVE MODE");
    QStringList refused;
    {
        WhileWaiting meanwhile([&] {
            const std::function<void()> calls[] = {[&] { reg.BuyerRows(); }, [&] { reg.TakeOrderNumber(); },
                                                   [&] { reg.OrderSummaries(); }};
            for (const auto& call : calls) {
                try {
                    call();
                    refused << "answered";
                } catch (const AppError& e) {
                    refused << e.text();
                }
            }
            holder.Execute("COMMIT");
        });
        reg.AppendBuyer(buyer("ООО \"Холод\""));
        EXPECT_TRUE(meanwhile.ran);
    }
    ASSERT_EQ(refused.size(), 3);
    for (const QString& said : refused)
        EXPECT_TRUE(said.startsWith("Внутренняя ошибка программы")) << said.toStdString();
    EXPECT_EQ(reg.BuyerNames(), (QStringList{"ООО \"Тепло\"", "ООО \"Холод\""}));
    EXPECT_EQ(reg.TakeOrderNumber(), 1);
}

// Half of a surrogate pair would reach the server as another sign: refused in words, nothing
// written.
TEST_F(ServerTest, ATextWithHalfASurrogatePairIsRefused)
{
    TServerRegister reg(conninfo);
    reg.AppendBuyer(buyer("ООО \"Тепло\""));
    try {
        reg.AppendBuyer(buyer(QString("ООО ") + QChar(0xD83D)));
        ADD_FAILURE() << "written";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("суррогатной пары")) << e.text().toStdString();
    }
    EXPECT_EQ(reg.BuyerNames(), QStringList{"ООО \"Тепло\""});
    reg.AppendBuyer(buyer("ООО \"Холод\""));
    EXPECT_EQ(reg.BuyerNames().size(), 2);
}

namespace {

// A libpq password file of one line in Home, with the given rights; gives its path.
QString passwordFile(const QTemporaryDir& home, const QString& line, QFile::Permissions rights)
{
    const QString path = home.filePath("pgpass");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(line.toUtf8() + "\n");
    file.close();
    file.setPermissions(rights);
    return path;
}

}  // namespace

// What libpq says reaches the manager in Russian, and its reasons the manager never saw (they went
// to the standard error) are in the message: a password file that others may read is not used.
TEST_F(ServerTest, TheServersRefusalsSayTheirReasonInRussian)
{
    try {
        server::Connection nobody("host=/nonexistent dbname=register");
        FAIL() << "connected to no server";
    } catch (const server::ServerError& e) {
        EXPECT_TRUE(e.text().contains("Сервер действительно работает")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("Is the server running")) << e.text().toStdString();
    }
    server().RequirePassword("kassir", "секрет1");
    QTemporaryDir home;
    const QString passwords =
        passwordFile(home, "*:*:*:kassir:секрет1", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile file(passwords);
    qputenv("PGPASSFILE", QFile::encodeName(passwords));
    const QString asKassir = conninfo + " user=kassir";
    try {
        server::Connection refused(asKassir);
        ADD_FAILURE() << "a password file others may read was used";
    } catch (const server::ServerError& e) {
        EXPECT_TRUE(e.text().contains("chmod 600 " + passwords)) << e.text().toStdString();
    }
    qunsetenv("PGPASSFILE");
    // The same file named in the string itself (passfile=) gets the same reason.
    try {
        server::Connection refused(asKassir + " passfile=" + passwords);
        ADD_FAILURE() << "a password file others may read was used";
    } catch (const server::ServerError& e) {
        EXPECT_TRUE(e.text().contains("chmod 600 " + passwords)) << e.text().toStdString();
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_NO_THROW(server::Connection{asKassir + " passfile=" + passwords});

    // A warning the server gave before it refused is in the message too.
    server::Connection c(conninfo);
    try {
        c.Execute("DO $$ BEGIN RAISE WARNING 'места на диске сервера осталось мало'; RAISE EXCEPTION 'отказ'; END $$");
        ADD_FAILURE() << "the refusal was not raised";
    } catch (const server::ServerError& e) {
        EXPECT_TRUE(e.text().contains("места на диске сервера осталось мало")) << e.text().toStdString();
    }
}

// libpq speaks English on a machine without a Russian locale: its words come from the Russian
// catalogue libpq ships, the system's among them.
TEST(ServerWords, LibpqsEnglishIsSaidInRussianWithoutARussianLocale)
{
    const struct {
        const char* english;
        const char* russian;
    } cases[] = {
        {"missing \"=\" after \"dbname\" in connection info string\n", "в строке соединения нет \"=\" после \"dbname\""},
        {"invalid integer value \"abc\" for connection option \"port\"\n",
         "неверное целочисленное значение \"abc\" для параметра соединения \"port\""},
        {"connection to server on socket \"/run/x/.s.PGSQL.5432\" failed: No such file or directory\n\tIs the server "
         "running locally and accepting connections on that socket?\n",
         "подключиться к серверу через сокет \"/run/x/.s.PGSQL.5432\" не удалось: Нет такого файла или каталога\n\tСервер "
         "действительно работает локально"},
        // Already Russian (the locale was there): left alone.
        {"в строке соединения нет \"=\" после \"x\"", "в строке соединения нет \"=\" после \"x\""},
    };
    for (const auto& c : cases) {
        const QString said = server_words::RussianLibpq(QString::fromUtf8(c.english));
        EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.russian))) << said.toStdString();
    }
}

// Every refusal a manager can meet reaches him in Russian with what to do, whatever language the
// server speaks (this one speaks English): a connection refused, a wait for another manager's
// action, a right the account lacks, a table of another program, a program that was silent
// inside an action for longer than the server allows.
TEST_F(ServerTest, TheServersRefusalsReachTheManagerInRussianWithWhatToDo)
{
    server().RequirePassword("kontrol", "верный");
    QTemporaryDir home;
    const QString passwords = passwordFile(home, "*:*:*:kontrol:неверный", QFile::ReadOwner | QFile::WriteOwner);
    const QString database = conninfo.section("dbname=", 1).section(' ', 0, 0);
    const struct {
        QString connection;
        const char* says;
    } connections[] = {
        {conninfo + " user=kontrol passfile=" + passwords, "сервер не принял пароль учётной записи «kontrol»"},
        {conninfo + " user=kontrol passfile=" + home.filePath("none"), "сервер требует пароль, а программа его не нашла"},
        {conninfo.section("dbname=", 0, 0) + "dbname=nosuch", "на сервере нет базы данных «nosuch»"},
        {conninfo + " user=nobody" + database, "на сервере нет учётной записи «nobody"},
        {conninfo + " port=abc", "Исправьте строку подключения"},
    };
    for (const auto& c : connections) {
        try {
            server::Connection refused(c.connection);
            ADD_FAILURE() << "connected: " << c.connection.toStdString();
        } catch (const server::ServerError& e) {
            EXPECT_TRUE(e.text().contains(c.says)) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains("FATAL")) << e.text().toStdString();
        }
    }

    TServerRegister made(conninfo);
    query(QString("CREATE ROLE stranger%1 LOGIN").arg(database));
    server::Connection holder(conninfo);
    holder.Execute("BEGIN");
    holder.Query("SELECT value FROM order_counter FOR UPDATE");
    const struct {
        const char* what;
        QStringList statements;  // the last one fails
        QString user;
        const char* says;
    } statements[] = {
        {"a lock not given in time", {"SET lock_timeout = '50ms'", "SELECT value FROM order_counter FOR UPDATE"}, "",
         "слишком долго ждал, пока другой менеджер закончит действие со счётчиком заказов"},
        {"a statement ended while it waited for a lock",
         {"SET lock_timeout = 0", "SET statement_timeout = '100ms'", "UPDATE order_counter SET value = '5'"}, "",
         "слишком долго ждал, пока другой менеджер закончит действие со счётчиком заказов"},
        {"a right the account lacks", {"SELECT * FROM buyers"}, "stranger" + database,
         "учётной записи не хватает прав на таблицу «buyers»"},
        {"another program's table", {"CREATE TABLE order_counter (x integer)"}, "", "уже есть таблица «order_counter»"},
    };
    for (const auto& c : statements) {
        server::Connection session(c.user.isEmpty() ? conninfo : conninfo + " user=" + c.user);
        try {
            for (const QString& statement : c.statements)
                session.Execute(statement);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const server::ServerError& e) {
            EXPECT_TRUE(e.text().contains(c.says)) << c.what << ": " << e.text().toStdString();
            for (const char* english : {"ERROR", "canceling", "permission denied", "already exists"})
                EXPECT_FALSE(e.text().contains(english)) << c.what << ": " << e.text().toStdString();
        }
    }
    holder.Execute("ROLLBACK");

    // Silent inside a transaction past the server's bound (shortened here): the next statement
    // hears that, once the server has ended the session, not that the server failed.
    server::Connection silent(conninfo);
    silent.Execute("SET idle_in_transaction_session_timeout = '100ms'");
    const QString pid = silent.Query("SELECT pg_backend_pid()").value(0).value(0);
    silent.Execute("BEGIN");
    WaitUntil([&] { return query("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid).value(0).value(0) == "0"; },
              30000);
    try {
        silent.Execute("SELECT 1");
        ADD_FAILURE() << "a session ended by the server answered";
    } catch (const server::ServerError& e) {
        EXPECT_TRUE(e.Lost());
        EXPECT_TRUE(e.text().contains("молчала посреди действия дольше 10 с")) << e.text().toStdString();
    }
}

namespace {

// Cuts this process's connections to the test's server, as a network that breaks does.
void cutConnectionsTo(const QString& socketFolder)
{
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const int n = fd.fileName().toInt();
        sockaddr_un peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(n, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sun_family == AF_UNIX &&
            QString::fromLocal8Bit(peer.sun_path).startsWith(socketFolder))
            ::shutdown(n, SHUT_RDWR);
    }
}

}  // namespace

// The answer to an order's COMMIT lost: the program asks the server whether the order is there,
// and says plainly whether it was saved; the order window's order follows. Made to happen by a
// commit that takes two seconds (a deferred check) and a connection cut while it runs, either
// after the server kept it (the client's side cut) or before (the server's session ended).
TEST_F(ServerTest, AnOrderWhoseCommitLostItsAnswerIsSaidSavedOrNot)
{
    TServerRegister reg(conninfo);
    slowCommits(2);
    const QString folder = conninfo.section("host=", 1).section(' ', 0, 0);
    QStringList notices;
    reg.SetNotice([&](const QString& text) { notices << text; });
    struct Case {
        const char* what;
        bool serverKeepsIt;
    } cases[] = {{"the client's side cut", true}, {"the server's session ended", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        bool cut = false;
        // Called while a statement waits more than 0.1 s; the cut waits for the COMMIT itself.
        server::Connection::SetWaitHook([&](int waited, int) {
            if (waited < 0 || cut || !commitUnderWay())
                return;
            cut = true;
            if (c.serverKeepsIt)
                cutConnectionsTo(folder);
            else
                query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                      "AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
        });
        TOrder order;
        order.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 100, 0, "");
        try {
            order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 17), 2);
            EXPECT_TRUE(c.serverKeepsIt) << "said saved, and it is not";
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].contains("действие сохранено")) << notices[0].toStdString();
            EXPECT_FALSE(notices[0].contains("не выполнено")) << notices[0].toStdString();
            EXPECT_FALSE(order.Code.isEmpty());
        } catch (const AppError& e) {
            EXPECT_FALSE(c.serverKeepsIt) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("действие не сохранено")) << e.text().toStdString();
            EXPECT_TRUE(order.Code.isEmpty());
        }
        server::Connection::SetWaitHook({});
        EXPECT_TRUE(cut);
        EXPECT_EQ(query(QString("SELECT count(*) FROM order_lines WHERE code = '%1'").arg(order.Code)),
                  server::Connection::Rows({{c.serverKeepsIt ? "1" : "0"}}));
    }
}

// The answer to an order's COMMIT lost, and the check of what became of it gets no answer either
// (the server takes no new connection): the manager hears that nobody knows, the window's order
// keeps its number and code, and saving it again writes it once, whatever the first COMMIT did.
// The wait's notice counted the check in its bound all along.
TEST_F(ServerTest, AnOrderWhoseCommitsOutcomeStaysUnknownIsSavedAgainUnderItsNumber)
{
    TServerRegister reg(conninfo);
    slowCommits(1);
    const QString folder = conninfo.section("host=", 1).section(' ', 0, 0);
    const pid_t postmaster = pid_t(server().Pid());
    ASSERT_GT(postmaster, 0);
    int boundSaid = 0;
    bool held = false;
    server::Connection::SetWaitHook([&](int waited, int bound) {
        if (waited < 0 || held || !commitUnderWay())
            return;
        held = true;
        boundSaid = bound;
        ::kill(postmaster, SIGSTOP);
        WaitStopped(postmaster);
        cutConnectionsTo(folder);
    });
    TOrder order;
    order.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 100, 0, "");
    try {
        order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 17), 2);
        ADD_FAILURE() << "said saved, and nobody could know";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("узнать, сохранено ли оно, не удалось: подключиться к серверу заново за 10 с не "
                                      "получилось"))
            << e.text().toStdString();
    }
    server::Connection::SetWaitHook({});
    ::kill(postmaster, SIGCONT);
    ASSERT_TRUE(held);
    EXPECT_EQ(boundSaid, server::Connection::kAnswerLimitMs + server::Connection::kConnectLimitMs + 10000);
    ASSERT_EQ(order.Number, 1u);
    ASSERT_FALSE(order.Code.isEmpty());
    // The first COMMIT ends on the server whichever way it goes; then the order is saved again.
    WaitUntil([&] { return !commitUnderWay(); }, 30000);
    query("DROP TRIGGER slow_commit ON actions_done");
    order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 17), 2);
    EXPECT_EQ(order.Number, 1u);
    EXPECT_EQ(query("SELECT count(*), count(DISTINCT code), min(number), (SELECT value FROM order_counter) FROM "
                    "order_lines"),
              server::Connection::Rows({{"1", "1", "1", "1"}}));
}

// An account that may only read opens the register and reads it (lists, "Заказы", an order),
// and every change is refused in words that say why; nothing of it reaches the register.
TEST_F(ServerTest, AnAccountThatMayOnlyReadReadsAndIsToldWhyItCannotChange)
{
    {
        TServerRegister owner(conninfo);
        owner.AppendBuyer(buyer("ООО \"Тепло\""));
        TOrder order;
        order.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 100, 0, "");
        order.Save(owner, "ООО \"Тепло\"", QDate(2026, 12, 17), 2);
    }
    const QString database = conninfo.section("dbname=", 1).section(' ', 0, 0);
    for (const QString& statement :
         {QString("CREATE ROLE reader%1 LOGIN").arg(database),
          QString("ALTER ROLE reader%1 SET default_transaction_read_only = on").arg(database),
          QString("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader%1").arg(database)})
        query(statement);
    TServerRegister reader(conninfo + " user=reader" + database);
    EXPECT_EQ(reader.BuyerNames(), QStringList{"ООО \"Тепло\""});
    EXPECT_EQ(reader.OrderSummaries().size(), 1);
    EXPECT_EQ(reader.LastOrderNumber(), 1);
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a buyer", [&] { reader.AppendBuyer(buyer("ООО \"Холод\"")); }},
        {"an order", [&] {
             TOrder order;
             order.AddProduct("Б-1", "Горелка", "", "", 1, "шт.", 50, 0, "");
             order.Save(reader, "ООО \"Тепло\"", QDate(2026, 12, 17), 3);
         }},
    };
    for (const auto& c : changes) {
        try {
            c.change();
            ADD_FAILURE() << c.what << " changed by an account that may only read";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains("может только читать")) << c.what << ": " << e.text().toStdString();
        }
    }
    EXPECT_EQ(query("SELECT (SELECT count(*) FROM buyers), (SELECT count(*) FROM order_lines), "
                    "(SELECT value FROM order_counter)"),
              server::Connection::Rows({{"1", "1", "1"}}));
}

// "Проверить соединение" says in words what it found on the server: no tables yet, then the
// account's rights, the tables' version and what the register holds; an account that may only
// read; a server that is not there.
TEST_F(ServerTest, TheConnectionCheckSaysWhatItFound)
{
    EXPECT_TRUE(CheckServerRegister(conninfo).contains("Таблиц программы на сервере ещё нет"));
    {
        TServerRegister reg(conninfo);
        reg.AppendBuyer(buyer("ООО \"Тепло\""));
    }
    const QString said = CheckServerRegister(conninfo);
    for (const QString& part : {QString("отвечает"), QString("«orderdesk»: чтение и запись"),
                                QString("Версия таблиц программы: %1.").arg(server_schema::kVersion),
                                QString("Покупателей: 1, заказов: 0.")})
        EXPECT_TRUE(said.contains(part)) << said.toStdString();
    const QString database = conninfo.section("dbname=", 1).section(' ', 0, 0);
    query(QString("CREATE ROLE checker%1 LOGIN").arg(database));
    query(QString("ALTER ROLE checker%1 SET default_transaction_read_only = on").arg(database));
    query(QString("GRANT SELECT ON ALL TABLES IN SCHEMA public TO checker%1").arg(database));
    EXPECT_TRUE(CheckServerRegister(conninfo + " user=checker" + database).contains("только чтение"));
    EXPECT_TRUE(CheckServerRegister("host=/nonexistent dbname=x").contains("Не удалось подключиться"));
    EXPECT_TRUE(CheckServerRegister(conninfo + " password=x").contains("не годится"));
}

// Each kind of account the firm may give a manager, on the register as it stands: "Проверить
// соединение" says what the program will then do, and the program does that. An account that may
// only read reads an older version's tables as they are; one that may write but not change the
// tables is told who may bring them up to date; another program's table under one of the
// register's names is left alone.
TEST_F(ServerTest, EachKindOfAccountIsToldWhatItWillMeetAndMeetsIt)
{
    enum class Account { SelectOnly, ReadOnlyDefault, WritesNotOwner };
    const struct {
        const char* what;
        int version;  // the tables as they stand; 0: none of the program's, -1: another program's buyers
        Account account;
        const char* checkSays;
        const char* openSays;  // empty: opens and reads
    } cases[] = {
        {"SELECT only, current tables", server_schema::kVersion, Account::SelectOnly, "только чтение", ""},
        {"read-only default, first version", 1, Account::ReadOnlyDefault, "прочитает их как есть", ""},
        {"SELECT only, version 3", 3, Account::SelectOnly, "прочитает их как есть", ""},
        {"read-only default, version 5", 5, Account::ReadOnlyDefault, "прочитает их как есть", ""},
        {"writes but does not own, version 5", 5, Account::WritesNotOwner, "может только их владелец «orderdesk»",
         "может только их владелец «orderdesk»"},
        {"read-only, no tables yet", 0, Account::ReadOnlyDefault, "не может их сделать", "не может их сделать"},
        {"owner, another program's buyers", -1, Account::WritesNotOwner, "сделанная не этой программой",
         "сделанная не этой программой"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString owner = server().NewDatabase();
        const QString role = QString("account%1_%2").arg(owner.section("dbname=", 1).section(' ', 0, 0)).arg(++n);
        {
            server::Connection o(owner);
            if (c.version == -1)
                o.Execute("CREATE TABLE buyers (id integer PRIMARY KEY, title text)");
            if (c.version > 0) {
                server_schema::Prepare(o, c.version);
                o.Execute("INSERT INTO buyers (row_number, id, name) VALUES (1, '1', 'ООО \"Тепло\"')");
                // Written as the program of that version wrote them.
                server_schema::InsertRows(o, "order_lines",
                                          {"number", "order_date", "buyer_name", "article", "name", "amount",
                                           "measure", "price", "code"},
                                          {{"1", "17.12.2026", "ООО \"Тепло\"", "К-1", "Котёл", "1", "шт.", "100",
                                            "1171226"}},
                                          QString(), c.version);
                o.Execute("UPDATE order_counter SET " +
                              server_schema::WriteTexts("order_counter", {"value"}, {"$1"}, c.version),
                          {"1"});
                // From version 4 the catalogue has a table of its own; before, it is learned from the rows.
                if (c.version >= 4)
                    server_schema::InsertRows(o, "products", {"key", "article", "name", "price"},
                                              {{catalogue::KeyOf(CatalogueEntry("К-1", "Котёл", "100")), "К-1",
                                                "Котёл", "100"}},
                                              QString(), c.version);
            }
            o.Execute("CREATE ROLE " + role + " LOGIN");
            if (c.account == Account::ReadOnlyDefault)
                o.Execute("ALTER ROLE " + role + " SET default_transaction_read_only = on");
            o.Execute("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
            if (c.account == Account::WritesNotOwner)
                o.Execute("GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role);
        }
        const QString login = c.version == -1 ? owner : owner + " user=" + role;
        const QString said = CheckServerRegister(login);
        EXPECT_TRUE(said.contains(c.checkSays)) << said.toStdString();
        // The account's rights are its own, whatever the tables say.
        const bool writes = c.account == Account::WritesNotOwner;
        EXPECT_TRUE(said.contains(writes ? "чтение и запись" : "только чтение")) << said.toStdString();
        try {
            TServerRegister reg(login);
            ASSERT_EQ(*c.openSays, '\0') << "opened";
            EXPECT_EQ(reg.BuyerNames(), QStringList{"ООО \"Тепло\""});
            ASSERT_EQ(reg.OrderSummaries().size(), 1);
            EXPECT_EQ(reg.OrderRows().value(0).value(TRegisterCopy::kCodeColumn - 1), "1171226");
            ASSERT_EQ(reg.Catalogue().Size(), 1);
            EXPECT_EQ(reg.LastOrderNumber(), 1);
            try {
                TOrder order;
                order.AddProduct("Б-1", "Горелка", "", "", 1, "шт.", 50, 0, "");
                order.Save(reg, "ООО \"Тепло\"", QDate(2026, 12, 18), 3);
                ADD_FAILURE() << "an account that may only read saved an order";
            } catch (const AppError& e) {
                EXPECT_TRUE(e.text().contains("может только читать")) << e.text().toStdString();
            }
        } catch (const AppError& e) {
            ASSERT_NE(*c.openSays, '\0') << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(c.openSays)) << e.text().toStdString();
        }
        // Nothing was made or brought up to date on the way.
        server::Connection o(owner);
        const bool made = o.Query("SELECT to_regclass('orderdesk_schema') IS NOT NULL").value(0).value(0) == "t";
        EXPECT_EQ(made ? o.Query("SELECT max(version) FROM orderdesk_schema").value(0).value(0).toInt() : 0,
                  std::max(c.version, 0))
            << "tables changed";
    }
}

// Managers with accounts of their own: each changes only his own orders, a senior one every
// order, an account the register does not list none; another's order opens only to be read;
// pointing orders at a corrected buyer is no change of them. Every change of an order, a buyer or
// a catalogue entry leaves who made it, when, and what was there before, which the order's
// history tells.
TEST_F(ServerTest, ManagersWithAccountsOfTheirOwnChangeTheirOwnOrdersAndEveryChangeIsTraced)
{
    TServerRegister owner(conninfo);
    owner.AppendBuyer(buyer("ООО \"Тепло\""));
    const QString database = conninfo.section("dbname=", 1).section(' ', 0, 0);
    const auto account = [&](const QString& who) { return who + database; };
    for (const QString& who : {"seven", "two", "senior", "stranger"}) {
        query("CREATE ROLE " + account(who) + " LOGIN");
        query("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + account(who));
        query("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + account(who));
        // The trace and the list of managers are the owner's to write, as the README sets them up.
        query("REVOKE INSERT, UPDATE, DELETE ON trace, managers FROM " + account(who));
    }
    query(QString("INSERT INTO managers VALUES ('%1', 7, false), ('%2', 2, false), ('%3', 3, true)")
              .arg(account("seven"), account("two"), account("senior")));
    const auto as = [&](const QString& who, int number) {
        auto reg = std::make_unique<TServerRegister>(conninfo + " user=" + account(who));
        reg->SetManager(number);
        return reg;
    };
    auto seven = as("seven", 7), two = as("two", 2), senior = as("senior", 3), stranger = as("stranger", 9);
    EXPECT_TRUE(seven->Account().perManager);
    EXPECT_EQ(seven->Account().number, 7);
    EXPECT_FALSE(owner.Account().perManager && owner.Account().number > 0);

    TOrder order;
    order.AddProduct("А-1", "Котёл", "", "", 1, "шт.", 100, 0, "");
    order.Save(*seven, "ООО \"Тепло\"", QDate(2026, 12, 17), 7);
    const QString number = FormatWhole(order.Number);
    const auto opened = [&](TRegister& reg) { return OrderFromRows(reg.OrderRows(), order.Code, number); };

    // Manager 2 reads it, may not change or delete it; the window would show it only.
    TOrder theirs = opened(*two);
    EXPECT_TRUE(order_access::ReadOnlyReason(two->Account(), theirs).contains("заказ менеджера 7"));
    EXPECT_TRUE(order_access::ReadOnlyReason(seven->Account(), theirs).isEmpty());
    EXPECT_TRUE(order_access::ReadOnlyReason(senior->Account(), theirs).isEmpty());
    theirs.Products[0].Amount = 5;
    const struct {
        const char* what;
        std::function<void()> change;
        const char* says;
    } refused[] = {
        {"saved by another manager", [&] { theirs.Save(*two, theirs.BuyerName, theirs.Date, 2); },
         "заказ менеджера 7: менять его может только он сам или старший менеджер"},
        {"deleted by another manager", [&] { two->DeleteOrderRows(order.Code, number); }, "заказ менеджера 7"},
        {"an order written under another's number", [&] {
             TOrder forged;
             forged.AddProduct("Б-1", "Горелка", "", "", 1, "шт.", 50, 0, "");
             forged.Save(*two, "ООО \"Тепло\"", QDate(2026, 12, 17), 7);
         }, "учётная запись «two"},
        {"saved by an account that is no manager", [&] {
             TOrder own;
             own.AddProduct("Б-1", "Горелка", "", "", 1, "шт.", 50, 0, "");
             own.Save(*stranger, "ООО \"Тепло\"", QDate(2026, 12, 17), 9);
         }, "нет среди менеджеров"},
    };
    for (const auto& c : refused) {
        try {
            c.change();
            ADD_FAILURE() << c.what << ": done";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(c.says)) << c.what << ": " << e.text().toStdString();
            EXPECT_FALSE(e.text().contains("ERROR")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(query("SELECT count(*), max(amount) FROM order_lines"), server::Connection::Rows({{"1", "1"}}));

    // The senior manager changes it under its own number; manager 2 points it at a corrected buyer.
    TOrder corrected = opened(*senior);
    corrected.Products[0].Amount = 3;
    corrected.Save(*senior, corrected.BuyerName, corrected.Date, 3);
    EXPECT_EQ(corrected.Code, order.Code);
    two->PointOrders({{order.Code, number}}, TBuyerRef{"ООО \"Тепло и Ко\"", "7707083893", "773601001"});

    const QStringList history = order_access::HistoryLines(seven->OrderHistory(order.Code, number));
    ASSERT_EQ(history.size(), 3) << history.join('\n').toStdString();
    EXPECT_TRUE(history[0].contains(QString("менеджер 2 («%1»): исправлен покупатель (был «ООО \"Тепло\"»)")
                                        .arg(account("two"))))
        << history[0].toStdString();
    EXPECT_TRUE(history[1].contains(QString("менеджер 3 («%1»): сохранён заново, строк: 1; до этого строк: 1, сумма "
                                            "100,00")
                                        .arg(account("senior"))))
        << history[1].toStdString();
    EXPECT_TRUE(history[2].contains(QString("менеджер 7 («%1»): сохранён впервые, строк: 1").arg(account("seven"))))
        << history[2].toStdString();

    // Buyers and the catalogue are traced too, the value before the change kept.
    const QVector<QStringList> rows = two->BuyerRows();
    QStringList changed = rows[0];
    changed[TRegisterCopy::kNameColumn - 1] = "ООО \"Тепло и Ко\"";
    two->SetBuyerRow(1, rows[0], changed);
    EXPECT_EQ(query("SELECT manager, account, change, before->>'name' FROM trace WHERE subject = 'buyer' "
                    "ORDER BY id DESC LIMIT 1"),
              server::Connection::Rows({{"2", account("two"), "update", "ООО \"Тепло\""}}));
    EXPECT_EQ(query("SELECT manager, account, change FROM trace WHERE subject = 'product' ORDER BY id LIMIT 1"),
              server::Connection::Rows({{"7", account("seven"), "insert"}}));
    // The trace is the owner's to write: an account cannot put a line of its own in it.
    server::Connection c(conninfo + " user=" + account("two"));
    EXPECT_THROW(c.Execute("INSERT INTO trace (account, manager, subject, key, change) VALUES ('x', '1', 'order', "
                           "'x', 'x')"),
                 server::ServerError);
}

TEST_F(ServerTest, SettingsChooseTheServerAndCarryNoPassword)
{
    const struct {
        const char* connection;
        bool refused;
    } cases[] = {
        {"service=orderdesk", false},
        {"host=db.firm.local dbname=orderdesk user=ivanov sslmode=verify-full", false},
        {"postgresql://ivanov@db.firm.local/orderdesk", false},
        {"host=db.firm.local password=secret", true},
        {"host=db.firm.local sslkey=/home/ivanov/.postgresql/key.pem sslpassword=secret", true},
        {"postgresql://ivanov:secret@db.firm.local/orderdesk", true},
        {"host='unclosed", true},
        // A read-only default cannot be switched off, nor any server setting made, from the string.
        {"host=db.firm.local options='-c default_transaction_read_only=off'", true},
        {"host=db.firm.local options='--statement_timeout=0'", true},
        {"postgresql://db.firm.local/orderdesk?options=-c%20work_mem%3D1GB", true},
    };
    for (const auto& c : cases) {
        const QString refusal = server::Connection::Refusal(c.connection);
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.connection;
        EXPECT_FALSE(refusal.contains("secret")) << c.connection;
    }

    // A run whose settings name the server opens the register there.
    QTemporaryDir folder;
    LayOutProgramFolder(folder.path());
    TIniFile(folder.filePath("options.ini")).WriteString("register", "connection", conninfo);
    {
        TSession session(folder.path());
        session.Load();
        ASSERT_NE(dynamic_cast<TServerRegister*>(session.Register()), nullptr);
        session.Register()->AppendBuyer(buyer("ООО \"Тепло\""));
        session.End();
    }
    EXPECT_EQ(query("SELECT name FROM buyers"), server::Connection::Rows({{"ООО \"Тепло\""}}));

    // A password in the settings: the start says where it is and how to keep it instead.
    TIniFile(folder.filePath("options.ini")).WriteString("register", "connection", conninfo + " password=secret");
    TSession session(folder.path());
    try {
        session.Load();
        FAIL() << "a password in options.ini was used";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("~/.pgpass")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("secret"));
    }
}

namespace {

struct Command {
    int status = -1;
    QString out, err;
};

// The installed program's own command, with the settings of a data folder.
Command runProgram(const QString& dataFolder, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORDERDESK_HOME", dataFolder);
    p.setProcessEnvironment(env);
    p.start(ORDERDESK_PROGRAM, arguments);
    Command c;
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        c.err = "did not end";
        return c;
    }
    c.status = p.exitCode();
    c.out = QString::fromUtf8(p.readAllStandardOutput());
    c.err = QString::fromUtf8(p.readAllStandardError());
    return c;
}

}  // namespace

// A manager's workbook register loaded into the server and written back to a workbook: the same
// three sheets, cell for cell; a server that holds data is refused.
TEST_F(ServerTest, ImportThenExportGivesBackTheSameSheets)
{
    RegisterCopy source;
    {
        TWorkbookRegister book(std::make_unique<TDataBase>(source.path, SharedOffice()));
        book.AppendBuyer(buyer("ООО \"Тепло\"", "7707083893"));
        book.AppendBuyer(buyer("ИП Ёлкин; DROP TABLE buyers; --"));
        book.AppendBuyer(buyer("Завод «Котлы»"));
        TOrder order;
        order.AddProduct("А-1", "Котёл «Тёплый»", "25 кВт", "0,5 м³", 2, "шт.", 1500.5, 300, "Россия");
        order.AddProduct("А-2", "Горелка", "", "", 1, "компл.", 99, 0, "");
        order.Save(book, "ООО \"Тепло\"", QDate(2026, 12, 17), 7);
        TOrder another;
        another.AddProduct("Б-1", "Бункер", "", "1 м³", 1, "шт.", 10000, 0, "Беларусь");
        another.Save(book, "Завод «Котлы»", QDate(2026, 3, 5), 7);
        book.Close();
    }
    QTemporaryDir folder;
    LayOutProgramFolder(folder.path());
    TIniFile(folder.filePath("options.ini")).WriteString("register", "connection", conninfo);

    const Command loaded = runProgram(folder.path(), {"--import-register", source.path});
    ASSERT_EQ(loaded.status, 0) << loaded.err.toStdString();
    EXPECT_TRUE(loaded.out.contains("покупателей: 3, строк заказов: 3, счётчик заказов: «2»")) << loaded.out.toStdString();

    const QString exported = folder.filePath("с сервера.xls");
    const Command written = runProgram(folder.path(), {"--export-register", exported});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();

    TDataBase before(source.path, SharedOffice());
    TDataBase after(exported, SharedOffice());
    const TRegisterCopy a = TRegisterCopy::Load(before);
    const TRegisterCopy b = TRegisterCopy::Load(after);
    EXPECT_EQ(b.buyers, a.buyers);
    EXPECT_EQ(b.orders, a.orders);
    EXPECT_EQ(b.counter, a.counter);
    EXPECT_EQ(sorted(b.products.Rows()), sorted(a.products.Rows()));
    EXPECT_EQ(a.products.Size(), 3);
    EXPECT_EQ(a.buyers.size(), 3);
    EXPECT_EQ(a.orders.size(), 3);
    before.Close();
    after.Close();

    // Loading again into a server that holds data: refused, nothing added.
    const Command again = runProgram(folder.path(), {"--import-register", source.path});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains("уже не пуста")) << again.err.toStdString();
    EXPECT_EQ(query("SELECT count(*) FROM buyers"), server::Connection::Rows({{"3"}}));
    // An existing file is never written over.
    const Command over = runProgram(folder.path(), {"--export-register", exported});
    EXPECT_EQ(over.status, 1);
    EXPECT_TRUE(over.err.contains("уже есть")) << over.err.toStdString();
    // Without a file the command says how it is used.
    EXPECT_EQ(runProgram(folder.path(), {"--export-register"}).status, 2);

    // The office's own format keeps the same sheets too (and has room past an .xls sheet's rows).
    const QString ods = folder.filePath("с сервера.ods");
    TServerRegister onServer(conninfo);
    WriteWorkbookRegister(onServer.Sheets(), ods, EmptyRegister());
    TDataBase odsBook(ods, SharedOffice());
    const TRegisterCopy c = TRegisterCopy::Load(odsBook);
    EXPECT_EQ(c.buyers, a.buyers);
    EXPECT_EQ(c.orders, a.orders);
    EXPECT_EQ(c.counter, a.counter);
    odsBook.Close();
    onServer.Close();
}

// Numbers and dates a manager typed into his workbook arrive on the server as numbers and dates
// and come back to a workbook as such: the office sums and sorts them there.
TEST_F(ServerTest, TypedCellsOfAWorkbookTravelTypedBothWays)
{
    RegisterCopy source;
    {
        auto book = SharedOffice()->openWorkbook(source.path);
        book->setBlock(0, 0, 0, {{"1", "ООО \"Тепло\""}});
        // Number, date, buyer, article, name, power, hopper, amount, unit, price, ignition, maker, code.
        book->setValues(1, 0, 0,
                        {{1.0, 46372.0, "ООО \"Тепло\"", "К-1", "Котёл", "", "", 2.0, "шт.", 1500.5, 300.0, "",
                          "1161221"},
                         {1.0, 46372.0, "ООО \"Тепло\"", "К-2", "Горелка", "", "", 1.0, "шт.", "договорная", 0.0,
                          "", "1161221"}});
        book->setNumberFormat(1, 1, 0, 1, 1, "DD.MM.YYYY");
        book->setNumberFormat(1, 9, 0, 10, 1, "# ##0,00");
        book->setValues(2, 0, 0, {{1.0}});
        book->save();
        book->close();
    }
    TServerRegister reg(conninfo);
    reg.Fill(ReadWorkbookRegister(source.path, "Тест"));
    EXPECT_EQ(query("SELECT number, order_date, amount, price, first_ignition_cost, unread FROM order_lines "
                    "ORDER BY position"),
              server::Connection::Rows({{"1", "2026-12-16", "2", "1500.50", "300.00", ""},
                                        {"1", "2026-12-16", "1", "", "0.00", "{\"price\": \"договорная\"}"}}));
    EXPECT_EQ(query("SELECT value FROM order_counter"), server::Connection::Rows({{"1"}}));

    QTemporaryDir folder;
    const QString exported = folder.filePath("с сервера.ods");
    WriteWorkbookRegister(reg.Sheets(), exported, EmptyRegister());
    auto book = SharedOffice()->openWorkbook(exported);
    const struct {
        int sheet, column, row;
        bool number;
        const char* shows;
    } cells[] = {
        {1, 0, 0, true, "1"},          {1, 1, 0, true, "16.12.2026"}, {1, 7, 0, true, "2"},
        {1, 9, 0, true, nullptr},      {1, 9, 1, false, "договорная"}, {1, 12, 0, false, "1161221"},
        {2, 0, 0, true, "1"},
    };
    for (const auto& c : cells) {
        const office::Workbook::CellInfo info = book->cellInfo(c.sheet, c.column, c.row);
        EXPECT_EQ(info.isNumber, c.number) << c.sheet << ":" << c.column << ":" << c.row;
        if (c.shows)
            EXPECT_EQ(book->cellText(c.sheet, c.column, c.row), c.shows) << c.column;
    }
    EXPECT_EQ(book->cellInfo(1, 9, 0).number, 1500.5);
    book->close();
}

// Exports the office could not keep are refused before anything is written.
TEST(RegisterExport, RefusesWhatAWorkbookCannotKeep)
{
    QTemporaryDir folder;
    TRegisterSheets tooLong;
    tooLong.orders = QVector<QStringList>(65537, QStringList{"1"});
    const struct {
        const char* name;
        TRegisterSheets sheets;
        const char* says;
    } cases[] = {
        {"база.xls", tooLong, "вмещает не больше 65"},
        {"база.csv", {}, "Укажите файл .xls, .xlsx или .ods"},
    };
    for (const auto& c : cases) {
        try {
            WriteWorkbookRegister(c.sheets, folder.filePath(c.name), EmptyRegister());
            ADD_FAILURE() << c.name << " was written";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(c.says)) << e.text().toStdString();
        }
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.name;
    }
}

// The server out of reach when the program starts: the start says so; once the server is back,
// the next action opens the register without starting the program again.
TEST_F(ServerTest, ServerBackAfterAFailedStartIsUsedAtTheNextAction)
{
    QTemporaryDir folder;
    LayOutProgramFolder(folder.path());
    TIniFile(folder.filePath("options.ini")).WriteString("register", "connection", conninfo);
    server().Stop();
    MessageRecorder boxes;
    TSession session(folder.path());
    TfMain main(session);
    ASSERT_TRUE(main.WaitForRegister());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].second.startsWith("Не удалось подключиться к серверу базы данных"))
        << boxes.boxes[0].second.toStdString();
    EXPECT_EQ(session.Register(), nullptr);

    // Still down: said again, nothing opens.
    click(main, "bOrders");
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].second.startsWith("Не удалось подключиться")) << boxes.boxes[1].second.toStdString();

    ASSERT_TRUE(server().Start());
    ModalScripts windows;
    windows.then([](QDialog& d) { d.reject(); });
    click(main, "bOrders");
    EXPECT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(windows.shown.size(), 1);
    EXPECT_NE(dynamic_cast<TServerRegister*>(session.Register()), nullptr);
    EXPECT_EQ(main.findChild<QLabel*>("Label1")->text(), "Менеджер: " + TParam::DefaultManagerName);
    main.close();
}

// The same day with buyers as in the workbook, and another program sees it at once.
TEST_F(ServerTest, BuyersToldApartCorrectedMergedAndRemoved)
{
    TServerRegister reg(conninfo);
    buyer_scenario::Run(reg);
    EXPECT_EQ(TServerRegister(conninfo).BuyerRows(), reg.BuyerRows());
    // A change read before another program's change is refused.
    TServerRegister other(conninfo);
    const TBuyerList seen = other.Buyers();
    TCompany changed = seen.At(0);
    changed.phone = "111";
    ChangeBuyer(reg, 1, seen.Row(0), changed);
    changed.phone = "222";
    EXPECT_THROW(ChangeBuyer(other, 1, seen.Row(0), changed), AppError);
    EXPECT_EQ(TServerRegister(conninfo).Buyers().At(0).phone, "111");
}

// The payments as in the workbook; another program sees them at once and reads them again only
// when they changed, and they travel to a workbook and back whole.
TEST_F(ServerTest, PaymentsRecordedOnceChangedInPlaceAndTakenBack)
{
    TServerRegister reg(conninfo);
    payment_scenario::Run(reg);
    TServerRegister other(conninfo);
    EXPECT_EQ(other.Payments(), reg.Payments());
    reg.RecordPayments({payment_scenario::part("9", 100000, QString())});
    EXPECT_EQ(other.Payments(), reg.Payments());
    EXPECT_EQ(other.Payments().size(), 3);
    // The server sums them as money.
    EXPECT_EQ(query("SELECT sum(amount) FROM payments"), server::Connection::Rows({{"3000.00"}}));

    // Exported to a workbook register and brought into an empty server, they are the same.
    QTemporaryDir folder;
    const QString exported = folder.filePath("с сервера.xls");
    WriteWorkbookRegister(reg.Sheets(), exported, EmptyRegister());
    const TRegisterSheets read = ReadWorkbookRegister(exported, "Тест");
    EXPECT_EQ(read.payments, reg.Payments());
    query("DELETE FROM payments");
    reg.Fill(read);
    EXPECT_EQ(TServerRegister(conninfo).Payments(), read.payments);
}

// Two managers loading the same statement at once: the second waits for the first's action (the
// server shows it waiting on the lock before the first commits) and then finds every document
// recorded, so none is recorded twice.
TEST_F(ServerTest, TheSameStatementLoadedAtOnceByTwoManagersIsRecordedOnce)
{
    TServerRegister first(conninfo);
    TServerRegister second(conninfo);
    const QVector<TPayment> statement{payment_scenario::part("1", 100000, QString()),
                                      payment_scenario::part("2", 50000, QString())};
    QVector<TPayment> secondRecorded{payment_scenario::part("x", 1, QString())};
    {
        TRegisterAction action(first);
        EXPECT_EQ(first.RecordPayments(statement), statement);
        std::thread other([&] { secondRecorded = second.RecordPayments(statement); });
        const bool waiting = WaitUntil(
            [&] {
                return query("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                             "wait_event_type = 'Lock'")
                           .value(0)
                           .value(0) == "1";
            },
            30000);
        action.Commit();
        other.join();
        ASSERT_TRUE(waiting);
    }
    EXPECT_TRUE(secondRecorded.isEmpty());
    EXPECT_EQ(query("SELECT count(*) FROM payments"), server::Connection::Rows({{"2"}}));
}

// The shipments as in the workbook; two programs numbering at once never take the same number.
TEST_F(ServerTest, ShipmentsNumberedWithinTheYearAndNeverTwice)
{
    TServerRegister reg(conninfo);
    shipment_scenario::Run(reg);
    EXPECT_EQ(TServerRegister(conninfo).Shipments(), reg.Shipments());
    TOrder big;
    big.AddProduct("К-3", "Котёл", "", "", 100, "шт.", 1000, 0, "Россия");
    big.Save(reg, QString("ООО Тепло"), QDate(2026, 12, 21), 7);
    TServerRegister other(conninfo);
    std::vector<std::thread> both;
    for (TServerRegister* r : {&reg, &other})
        both.emplace_back([r, &big] {
            for (int i = 0; i < 10; ++i)
                r->RecordShipment(shipment_scenario::of(big, {{1, 1}}));
        });
    for (auto& t : both)
        t.join();
    EXPECT_EQ(query("SELECT count(DISTINCT number), max(number) FROM shipments WHERE extract(year FROM shipped_on) = "
                    "2026"),
              server::Connection::Rows({{"23", "23"}}));

    // Exported to a workbook register and read back, they are the same.
    QTemporaryDir folder;
    const QString exported = folder.filePath("с сервера.xls");
    WriteWorkbookRegister(reg.Sheets(), exported, EmptyRegister());
    EXPECT_EQ(ReadWorkbookRegister(exported, "Тест").shipments, reg.Shipments());
}
