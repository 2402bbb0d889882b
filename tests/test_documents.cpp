#include "document_generation/ReconciliationPaper.h"
#include "document_generation/UpdPaper.h"
#include "support/PaymentScenario.h"
#include "document_generation/uDocuments.h"
#include "office/Office.h"
#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/uCompany.h"
#include "support/TestSupport.h"
#include "document_generation/PaperArchive.h"
#include "document_generation/PaymentCode.h"
#include "session/PaperWork.h"
#include "windows/PaperMaker.h"

#include <QDir>
#include <tuple>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kContractTemplate = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_договора.doc";
const QString kScoreTemplate = QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_счёта.xls";
// A manager's own contract made before the papers grew: every placeholder of the forty, in the
// body, tables, the header, the footer and a text box, and none of the newer ones.
const QString kOldContractTemplate = QStringLiteral(ORDERDESK_TEST_FIXTURES) + "/старый_шаблон_договора.fodt";

// Column letters to numbers counted from 0, as the bridge wants them.
int col(const char* letters)
{
    int n = 0;
    for (const char* c = letters; *c; ++c)
        n = n * 26 + (*c - 'A' + 1);
    return n - 1;
}

struct DocumentTest : ::testing::Test {
    QTemporaryDir dir;
    TSession session{dir.path()};
    TParam& param = session.Settings();
    TCompany seller = TParam::DefaultSeller();
    TCompany buyer;
    TOrder order;

    DocumentTest()
    {
        session.SetDocumentsOffice(SharedOffice());
        useTemplates(kContractTemplate, kScoreTemplate);
        int i = 0;
        for (const auto& f : TCompany::Fields)
            buyer.*f.member = QString("покупатель-%1-%2").arg(f.key).arg(++i);
        buyer.post_representative = "Генеральный директор";
        buyer.representative = "Смирнова А. В.";
        order.ManagerNumber = 7;
        order.Date = QDate(2013, 3, 5);
        order.Number = 42;
        order.BuildCode();
    }
    TDocument document(TOrder& o) { return TDocument(o, seller, buyer, session.Papers()); }
    // Copies the templates into the program folder under names with their own endings.
    void useTemplates(const QString& contract, const QString& score)
    {
        QDir(dir.path()).mkpath("documents");
        const QString contractName = "договор." + QFileInfo(contract).suffix();
        const QString scoreName = "счёт." + QFileInfo(score).suffix();
        QFile::remove(dir.filePath("documents/" + contractName));
        QFile::remove(dir.filePath("documents/" + scoreName));
        QFile::copy(contract, dir.filePath("documents/" + contractName));
        QFile::copy(score, dir.filePath("documents/" + scoreName));
        param.ContractPath = "\\documents\\" + contractName;
        param.ScorePath = "\\documents\\" + scoreName;
    }
    // An order of Count lines "Строка 1", "Строка 2" …, one piece each at Price.
    TOrder linesOf(int count, double price) const
    {
        TOrder o;
        o.Date = order.Date;
        for (int i = 1; i <= count; ++i)
            o.AddProduct("", QString("Строка %1").arg(i), "", "", 1, "шт.", price, 0, "");
        return o;
    }
    void addLine(const QString& name, quint32 amount, double price, const QString& article = "А-1")
    {
        order.AddProduct(article, name, "45", "средний", amount, "шт.", price, 300, "Польша");
    }
};

// ---------------------------------------------------------------- contract

TEST_F(DocumentTest, AnOldContractTemplateGetsAllFortyPlaceholdersEverywhere)
{
    useTemplates(kOldContractTemplate, kScoreTemplate);
    addLine("Котёл первый", 3, 250.5);
    addLine("Котёл второй", 5, 1000);
    addLine("Котёл третий", 1, 7);
    TDocument doc = document(order);
    const auto replacements = doc.ContractReplacements();
    ASSERT_EQ(replacements.size(), 40);

    auto blank = SharedOffice()->newTextFromTemplate(kOldContractTemplate, true);
    QMap<QString, int> inTemplate;
    for (const auto& [what, with] : replacements) {
        inTemplate[what] = blank->count(what);
        EXPECT_GT(inTemplate[what], 0) << what.toStdString();
    }
    blank->close();

    doc.MakeContract();
    EXPECT_EQ(doc.WordApp->count("![^!]+!", true), 0);
    for (const auto& [what, with] : replacements)
        EXPECT_EQ(doc.WordApp->count(what), 0) << what.toStdString();
    // The code stands in the title, the header, the text box.
    EXPECT_GE(doc.WordApp->count("7050342"), inTemplate["!номер договора!"]);
    // Only the first line describes the goods.
    EXPECT_GT(doc.WordApp->count("Котёл первый"), 0);
    EXPECT_EQ(doc.WordApp->count("Котёл второй"), 0);
    EXPECT_EQ(doc.WordApp->count("Котёл третий"), 0);
    EXPECT_GT(doc.WordApp->count("751,5"), 0);
    // The position goes to both of its placeholders; the name only to its own.
    EXPECT_EQ(doc.WordApp->count("Генеральный директор"),
              inTemplate["!имя представителя!"] + inTemplate["!покупатель должность!"]);
    EXPECT_EQ(doc.WordApp->count("Смирнова А. В."), inTemplate["!покупатель имя представителя!"]);
    EXPECT_GT(doc.WordApp->count("05.03.2013"), 0);
    doc.WordApp->close();
}

TEST_F(DocumentTest, ContractValues)
{
    addLine("Первый", 3, 250.5);
    order.AddProduct("", "Второй", "99", "большой", 9, "м", 1, 1, "Китай");
    order.ClearProduct(0);
    buyer.inn = "0012345678";
    TDocument doc = document(order);
    QMap<QString, QString> v;
    for (const auto& [what, with] : doc.ContractReplacements())
        v[what] = with;
    // A deleted line sold nothing: the first live line describes the goods (the contract said
    // "котёл «»" with the deleted line's quantity and sum).
    EXPECT_EQ(v["!котёл!"], "Второй");
    EXPECT_EQ(v["!штуки!"], "9");
    EXPECT_EQ(v["!сумма цифрой!"], "9,00");
    EXPECT_EQ(v["!мощность!"], "99");
    EXPECT_EQ(v["!размер бункера!"], "большой");
    EXPECT_EQ(v["!где произведён!"], "Китай");
    EXPECT_EQ(v["!покупатель инн!"], "0012345678");
    EXPECT_EQ(v["!производитель!"], seller.maker);
    EXPECT_EQ(v["!покупатель факт . адрес!"], buyer.actual_address);

    order.SetProduct(0, "", "Первый", "", "", 4, "", 75, 0, "");
    EXPECT_EQ(document(order).ContractReplacements()[10].second, "300,00");
}

// ---------------------------------------------------------------- invoice

struct Cell {
    int sheet;
    const char* column;
    int row;
    QString text;
};

// A small invoice template: cells, and merged areas (first and last column, row) on sheet 1.
QString makeScoreTemplate(const QString& folder, const QVector<Cell>& cells,
                          const QVector<std::tuple<const char*, const char*, int>>& merges = {})
{
    const QString path = folder + "/шаблон.xls";
    QFile::copy(EmptyRegister(), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto book = SharedOffice()->openWorkbook(path);
    for (const Cell& c : cells)
        book->setCellText(c.sheet, col(c.column), c.row - 1, c.text);
    for (const auto& [first, last, row] : merges)
        book->merge(0, col(first), row - 1, col(last), row - 1);
    book->save();
    book->close();
    return path;
}

TEST_F(DocumentTest, TheShippedContractListsEveryLiveLineWithTheTotalInWords)
{
    addLine("Котёл «Норвелта-25»", 1, 148500, "КТ-25");
    addLine("Горелка (снята)", 1, 52000);
    addLine("Дымоход 150 мм", 4, 3250.5, "ДМ-150");
    order.SetProduct(2, "ДМ-150", "Дымоход 150 мм", "25 кВт", "нет", 4, "м", 3250.5, 0, "Россия");
    order.ClearProduct(1);
    TDocument doc = document(order);
    doc.MakeContract();
    auto& contract = *doc.WordApp;
    EXPECT_EQ(contract.count("![^!]+!", true), 0);
    // The table of goods: the heading, then one row per live line, in order, numbered 1, 2.
    QVector<QStringList> goods;
    for (const auto& table : contract.tableTexts())
        if (!table.isEmpty() && table[0].contains("Наименование"))
            goods = table;
    ASSERT_EQ(goods.size(), 3);
    // Money is money on the paper: two decimals, thousands grouped; the first ignition's cost
    // where a line has one, the hopper beside the power, the line's VAT ("—": no VAT).
    EXPECT_EQ(goods[1], (QStringList{"1", "КТ-25", "Котёл «Норвелта-25»; первый розжиг — 300,00 руб.",
                                     "45 кВт, бункер: средний", "1", "шт.", FormatMoney(148500), FormatMoney(148500),
                                     "—"}));
    // A power typed with its unit is not given a second one; no ignition cost, no words of it; no
    // hopper ("нет"), no "бункер: нет".
    EXPECT_EQ(goods[2], (QStringList{"2", "ДМ-150", "Дымоход 150 мм", "25 кВт", "4", "м",
                                     FormatMoney(3250.5), FormatMoney(13002), "—"}));
    EXPECT_EQ(contract.count("Горелка"), 0);
    EXPECT_EQ(contract.count("кВт кВт"), 0);
    EXPECT_GT(contract.count("Итого: " + FormatMoney(161502) + " руб."), 0);
    EXPECT_GT(contract.count("Сто шестьдесят одна тысяча пятьсот два рубля 00 копеек"), 0);
    // The seller's signatory is named, not left a blank.
    EXPECT_GT(contract.count("/" + seller.representative + "/"), 0);
    contract.close();

    // No live line: the row goes, nothing of it stays.
    TOrder none;
    none.Date = order.Date;
    TDocument empty = document(none);
    empty.MakeContract();
    EXPECT_EQ(empty.WordApp->count("!строка", false), 0);
    empty.WordApp->close();
}

TEST_F(DocumentTest, InvoiceRowsForLiveLinesOnlyNumberedOnThePaper)
{
    addLine("Первый", 2, 12.25, "007");
    addLine("Второй", 5, 100);
    addLine("Третий", 1, 300);
    order.ClearProduct(1);
    TDocument doc = document(order);
    doc.MakeScore();
    auto& s = *doc.ExcelApp;
    EXPECT_EQ(s.cellInfo(0, col("B"), 21).number, 1);
    EXPECT_EQ(s.cellInfo(0, col("B"), 22).number, 2);  // 1, 2, 3… whatever was deleted between
    EXPECT_TRUE(s.cellInfo(0, col("B"), 22).isNumber);
    EXPECT_EQ(s.cellInfo(0, col("D"), 21).text, "007");
    EXPECT_FALSE(s.cellInfo(0, col("D"), 21).isNumber);
    EXPECT_EQ(s.cellInfo(0, col("H"), 22).text, "Третий");
    EXPECT_EQ(s.cellInfo(0, col("AL"), 21).text, "шт.");
    const auto amount = s.cellInfo(0, col("AF"), 21);
    EXPECT_TRUE(amount.isNumber);
    EXPECT_EQ(amount.number, 2);
    // Money as the paper shows it, whatever the office's locale: two decimals; and numbers still,
    // which a manager correcting the paper computes with.
    for (const auto& [column, row, text] : {std::tuple{"AP", 21, "12,25"}, {"AX", 21, "24,50"}, {"AX", 22, "300,00"}}) {
        EXPECT_EQ(s.cellInfo(0, col(column), row).text, text) << column << row;
        EXPECT_TRUE(s.cellInfo(0, col(column), row).isNumber) << column << row;
    }
    EXPECT_EQ(s.cellInfo(0, col("AX"), 21).number, 24.5);
    // Merged spans with no narrow empty cell between them, and a thin border on every side of
    // every cell from B to BH.
    const std::pair<const char*, int> spans[] = {{"B", 2}, {"D", 4}, {"H", 24}, {"AF", 6}, {"AL", 4}, {"AP", 8}, {"AX", 11}};
    for (int row : {21, 22}) {
        for (const auto& [first, width] : spans)
            EXPECT_EQ(s.cellInfo(0, col(first), row).mergedColumns, width) << first << row;
        for (int c = col("B"); c <= col("BH"); ++c) {
            const auto info = s.cellInfo(0, c, row);
            EXPECT_TRUE(info.borderTop && info.borderBottom && info.borderLeft && info.borderRight) << c << " " << row;
        }
        EXPECT_FALSE(s.cellInfo(0, col("A"), row).borderLeft);
    }
    EXPECT_TRUE(s.cellInfo(0, col("B"), 23).text != "3" || !s.cellInfo(0, col("B"), 23).isNumber);
    s.close();
}

// What the papers print reads whole: a seller's name of ordinary length in the invoice's boxes, the
// table's heading on its second page, the accountant's signature line level with the head's, and
// a contract's phone numbers never broken inside.
TEST_F(DocumentTest, LongNamesAndLongOrdersPrintWhole)
{
    seller.name = "Общество с ограниченной ответственностью «Сибирские котлы и водонагреватели»";
    seller.phone = "8 (383) 210-45-67";
    param.Accountant = "Иванова М. С.";
    for (int i = 0; i < 32; ++i)
        addLine(QString("Труба %1").arg(i + 1), 1, 100);
    TDocument doc = document(order);
    doc.MakeScore();
    const int signatures = 30 + 32;  // the template's row, pushed down by the lines
    for (const char* column : {"M", "AN"})
        EXPECT_TRUE(doc.ExcelApp->cellInfo(0, col(column), signatures).borderBottom) << column;
    const QString pdf = dir.filePath("счёт.pdf");
    doc.ExcelApp->exportPdf(pdf);
    doc.ExcelApp->close();
    auto text = [](const QString& file, int page) {
        QProcess read;
        read.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
        read.waitForFinished(60000);
        return QString::fromUtf8(read.readAllStandardOutput());
    };
    // The name's last word in the "Получатель" box and on the supplier's line.
    EXPECT_EQ(text(pdf, 1).count("водонагреватели»"), 2) << text(pdf, 1).toStdString();
    EXPECT_TRUE(text(pdf, 2).contains("Артикул")) << text(pdf, 2).toStdString();

    doc.MakeContract();
    const QString contract = dir.filePath("договор.pdf");
    doc.WordApp->exportPdf(contract);
    doc.WordApp->close();
    QString all;
    for (int page = 1; page <= 4; ++page)
        all += text(contract, page);
    EXPECT_TRUE(all.contains(QString("8\u00A0(383)\u00A0210\u201145\u201167")) || all.contains("8 (383) 210-45-67"))
        << all.toStdString();
}

TEST_F(DocumentTest, InvoicePlaceholdersAndTotals)
{
    seller.inn = "0012345678";
    seller.actual_address = "";
    seller.mailing_address = "почтовый, не нужен";
    buyer.name = "=1+2";
    const QString folder = dir.path();
    useTemplates(kContractTemplate,
                 makeScoreTemplate(folder, {
                     {0, "A", 1, "!инн_продавца!"},
                     {0, "B", 1, "!название_компании_покупателя!"},
                     {0, "C", 1, "!дата_счёта!"},
                     {0, "D", 1, "[!почтовый_адрес!]"},
                     {0, "E", 1, "ИНН !ИНН_ПРОДАВЦА!, снова !инн_продавца!"},
                     {1, "A", 1, "!инн_продавца!"},
                     {0, "A", 22, "Итого: !итого!"},
                     {0, "B", 22, "!всего_товаров!"},
                     {0, "C", 22, "!общая_сумма_товаров!"},
                     {0, "D", 22, "!всего_к_оплате!"},
                     {0, "E", 22, "!сумма_прописью!"},
                     {0, "F", 1, "р/с !рс_продавца!, к/с !кс_продавца!"},
                 }));
    seller.settlement_account = "40702810455600017342";
    seller.ks = "30101810600000000641";
    addLine("Первый", 2, 12.25);
    addLine("Второй", 5, 100);
    addLine("Третий", 1, 275.5);
    order.ClearProduct(1);
    TDocument doc = document(order);
    doc.MakeScore();
    auto& s = *doc.ExcelApp;
    struct Expect {
        int sheet;
        const char* column;
        int row;
        const char* text;
    } expected[] = {
        {0, "A", 1, "0012345678"}, {0, "B", 1, "=1+2"},     {0, "C", 1, "05.03.2013"},
        {0, "D", 1, "[]"},         {0, "E", 1, "ИНН 0012345678, снова 0012345678"},
        {1, "A", 1, "!инн_продавца!"},  // other sheets are not touched
        {0, "A", 24, "Итого: 300,00"},  {0, "B", 24, "2"},   {0, "C", 24, "300,00"},
        {0, "D", 24, "300,00"},      {0, "E", 24, "Триста рублей 00 копеек"},
        {0, "F", 1, "р/с 40702810455600017342, к/с 30101810600000000641"},
    };
    for (const auto& e : expected) {
        const auto info = s.cellInfo(e.sheet, col(e.column), e.row - 1);
        EXPECT_EQ(info.text, QString::fromUtf8(e.text)) << e.column << e.row;
        EXPECT_FALSE(info.isNumber) << e.column << e.row;
    }
    s.close();

    TOrder half;
    half.Date = order.Date;
    half.AddProduct("", "Один", "", "", 2, "шт.", 12.25, 0, "");
    EXPECT_EQ(document(half).ScoreTotalReplacements(1)[0].second, "24,50");
    half.AddProduct("", "Два", "", "", 1, "шт.", 163258, 0, "");
    const auto totals = document(half).ScoreTotalReplacements(2);
    EXPECT_EQ(totals[3].second, QString("163 282,50").replace(' ', QChar(0x00A0)));  // grouped, no-break
    EXPECT_EQ(totals[0].second, totals[3].second);  // one form for every sum on the page
}

TEST_F(DocumentTest, RowsMoveDownEvenPastMergedCellsThatCrossTheTable)
{
    // Totals in row 22, a note below in column A, a merged area inside A:BH below the table, and
    // a cell right of BH. A merged area that crosses column BH makes the office refuse to move
    // only columns A to BH: then whole rows move, the cell right of BH with them.
    struct Case {
        bool crossingMerge;
        int rightOfTableRow;
    } cases[] = {{false, 30}, {true, 35}};
    for (const auto& c : cases) {
        QTemporaryDir folder;
        QVector<std::tuple<const char*, const char*, int>> merges{{"B", "AD", 26}};
        if (c.crossingMerge)
            merges.push_back({"BG", "BJ", 28});
        useTemplates(kContractTemplate,
                     makeScoreTemplate(folder.path(),
                                       {{0, "AX", 22, "!итого!"}, {0, "A", 25, "примечание"}, {0, "BK", 30, "справа"}},
                                       merges));
        TOrder five = linesOf(5, 60);
        TDocument doc = document(five);
        doc.MakeScore();
        auto& s = *doc.ExcelApp;
        EXPECT_EQ(s.cellInfo(0, col("H"), 21).text, "Строка 1");
        EXPECT_EQ(s.cellInfo(0, col("H"), 25).text, "Строка 5");
        EXPECT_EQ(s.cellInfo(0, col("AX"), 26).text, "300,00");  // the totals row went from 22 to 27
        EXPECT_EQ(s.cellInfo(0, col("A"), 29).text, "примечание");
        EXPECT_EQ(s.cellInfo(0, col("B"), 30).mergedColumns, 29);
        EXPECT_EQ(s.cellInfo(0, col("BK"), c.rightOfTableRow - 1).text, "справа") << c.crossingMerge;
        s.close();
    }
}

// A manager's own invoice template with rows added above the table, or taken away: the lines go
// in above its total, wherever that stands, and the total follows them.
TEST_F(DocumentTest, TheInvoicesLinesFollowTheTotalWhereverTheTemplateHasIt)
{
    for (int totalRow : {22, 26, 18}) {
        QTemporaryDir folder;
        useTemplates(kContractTemplate,
                     makeScoreTemplate(folder.path(), {{0, "AX", totalRow, "!итого!"}, {0, "H", totalRow - 1, "Товар"}},
                                       {}));
        TOrder three = linesOf(3, 100);
        TDocument doc = document(three);
        doc.MakeScore();
        auto& s = *doc.ExcelApp;
        const int top = totalRow - 1;  // from 0
        EXPECT_EQ(s.cellInfo(0, col("H"), top - 1).text, "Товар") << totalRow;
        EXPECT_EQ(s.cellInfo(0, col("H"), top).text, "Строка 1") << totalRow;
        EXPECT_EQ(s.cellInfo(0, col("H"), top + 2).text, "Строка 3") << totalRow;
        EXPECT_EQ(s.cellInfo(0, col("AX"), top + 3).text, "300,00") << totalRow;
        s.close();
    }
}

TEST_F(DocumentTest, ShippedInvoiceTemplateIsFilledCompletely)
{
    addLine("Первый", 2, 12.25);
    TDocument doc = document(order);
    doc.MakeScore();
    auto& s = *doc.ExcelApp;
    const auto extent = s.usedExtent(0);
    const auto cells = s.readBlock(0, 0, 0, extent.columns, extent.rows);
    int codes = 0;
    for (const QStringList& row : cells)
        for (const QString& text : row) {
            EXPECT_FALSE(text.contains(QRegularExpression("![^!]+!"))) << text.toStdString();
            codes += text.contains("7050342");
        }
    EXPECT_GE(codes, 2);
    QString all;
    for (const QStringList& row : cells)
        all += row.join('|') + "\n";
    for (const QString& expected : {seller.settlement_account, seller.ks, QString("Всего наименований 1, на сумму 24,50 руб."),
                                    QString("Двадцать четыре рубля 50 копеек")})
        EXPECT_TRUE(all.contains(expected)) << expected.toStdString() << "\n" << all.toStdString();
    s.close();
}

TEST_F(DocumentTest, TemplateThatCannotBeOpenedNamesTheFileAndLeavesNothingBehind)
{
    addLine("Первый", 1, 1);
    // Missing: no office is even started for it.
    session.SetDocumentsOffice(nullptr);
    const int before = OwnOfficeProcessCount();
    param.ScorePath = "\\documents\\нет.xls";
    param.ContractPath = "\\documents\\нет.doc";
    for (auto make : {&TDocument::MakeScore, &TDocument::MakeContract}) {
        TDocument doc = document(order);
        try {
            (doc.*make)();
            ADD_FAILURE() << "made a document";
        } catch (const office::OfficeError& e) {
            EXPECT_TRUE(e.text().contains(dir.path() + "/documents/нет.")) << e.what();
        }
    }
    EXPECT_EQ(OwnOfficeProcessCount(), before);

    // Not a template of the right kind: the half-made document is closed again.
    session.SetDocumentsOffice(SharedOffice());
    const int open = SharedOffice()->documentCount();
    useTemplates(kScoreTemplate, kContractTemplate);  // each in the other's place
    for (auto make : {&TDocument::MakeScore, &TDocument::MakeContract}) {
        TDocument doc = document(order);
        EXPECT_THROW((doc.*make)(), office::OfficeError);
    }
    EXPECT_EQ(SharedOffice()->documentCount(), open);
}

}  // namespace

// ---------------------------------------------------------------- VAT

// Each line's VAT is rounded to kopecks half away from zero and the order's is their sum: cases
// where rounding the total instead would differ, the half-kopeck boundaries, each rate, included
// and on top.
TEST(Vat, EachLineIsRoundedToKopecksAndTheOrderAddsThemUp)
{
    const struct {
        const char* what;
        QVector<double> sums;
        std::optional<int> rate;
        bool included;
        QVector<qint64> lineVat;
        qint64 vat;
        qint64 toPay;
    } cases[] = {
        {"22 % included", {148500.00}, 22, true, {2677869}, 2677869, 14850000},
        {"a kopeck, 22 % included", {0.01}, 22, true, {0}, 0, 1},
        {"22 % on top, half a kopeck up", {0.25}, 22, false, {6}, 6, 31},
        {"10 % on top, half a kopeck up", {0.05}, 10, false, {1}, 1, 6},
        {"5 % on top", {0.10, 1000.00}, 5, false, {1, 5000}, 5001, 105011},
        {"7 % included", {107.00, 53.50}, 7, true, {700, 350}, 1050, 16050},
        {"0 %", {500.00}, 0, true, {0}, 0, 50000},
        {"no VAT", {500.00, 0.25}, std::nullopt, true, {0, 0}, 0, 50025},
    };
    for (const auto& c : cases) {
        TVatSettings settings;
        settings.Rate = c.rate;
        settings.Included = c.included;
        const TVatFigures f = ReckonVat(c.sums, settings);
        EXPECT_EQ(f.LineVat, c.lineVat) << c.what;
        EXPECT_EQ(f.Vat, c.vat) << c.what;
        EXPECT_EQ(f.ToPay, c.toPay) << c.what;
    }
    // A hundred lines of 0.25 at 22 % on top: 6 kopecks each, 6.00 in all (the total rounded once
    // would say 5.50).
    TVatSettings onTop;
    onTop.Rate = 22;
    onTop.Included = false;
    EXPECT_EQ(ReckonVat(QVector<double>(100, 0.25), onTop).Vat, 600);
}

// The papers of a VAT payer carry the VAT where the templates ask for it; the same templates for a
// seller without VAT say so, as they always did.
TEST_F(DocumentTest, ThePapersCarryTheSellersVat)
{
    addLine("Котёл", 1, 148500);
    const QString nbsp(QChar(0x00A0));
    const struct {
        const char* what;
        std::optional<int> rate;
        bool included;
        QString basis;
        QStringList contract;  // sentences the contract holds
        QStringList invoice;   // texts among the invoice's cells
    } cases[] = {
        {"22 % included", 22, true, "",
         {"Итого: 148" + nbsp + "500,00 руб., в том числе НДС 22 % — 26" + nbsp + "778,69 руб."},
         {"В том числе НДС (22 %):", "26" + nbsp + "778,69", "148" + nbsp + "500,00"}},
        {"22 % on top", 22, false, "",
         // The sum to pay holds the VAT put on top: the sentence says "в том числе", never "кроме того".
         {"Итого: 181" + nbsp + "170,00 руб., в том числе НДС 22 % — 32" + nbsp + "670,00 руб."},
         {"НДС (22 %):", "32" + nbsp + "670,00", "181" + nbsp + "170,00"}},
        {"no VAT, with its basis", std::nullopt, true, "НДС не облагается в связи с применением УСН",
         {"Итого: 148" + nbsp + "500,00 руб., НДС не облагается в связи с применением УСН."},
         {"Без налога (НДС)", "—"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        param.Vat.Rate = c.rate;
        param.Vat.Included = c.included;
        param.Vat.Basis = c.basis;
        TDocument doc = document(order);
        doc.MakeContract();
        for (const QString& sentence : c.contract)
            EXPECT_EQ(doc.WordApp->count(sentence), 1) << sentence.toStdString();
        EXPECT_EQ(doc.WordApp->count("![^!]+!", true), 0);
        doc.WordApp->close();
        doc.MakeScore();
        const auto extent = doc.ExcelApp->usedExtent(0);
        QStringList cells;
        for (const QStringList& row : doc.ExcelApp->readBlock(0, 0, 0, extent.columns, extent.rows))
            cells += row;
        for (const QString& text : c.invoice)
            EXPECT_TRUE(cells.contains(text)) << text.toStdString();
        EXPECT_TRUE(cells.filter(QRegularExpression("^![^!]+!$")).isEmpty());
        doc.ExcelApp->close();
    }
}

// The invoice of a seller with accounts carries the payment QR code where its template asks for
// it: the page rendered and read back with a QR reader says exactly what was meant, Cyrillic
// included. A seller without a settlement account gets no code and a line that says why.
// The code's fields stay within the format: too long a value is shortened and said, a value's "|"
// is kept under another separator, and the purpose of a seller without VAT says so.
TEST(PaymentCode, StaysWithinTheFormatAndLosesNoCharacter)
{
    TCompany base;
    base.name = "ООО \"Тепло\"";
    base.settlement_account = "40702810900000000001";
    base.bik = "044525225";
    base.bank_name = "ПАО Сбербанк";
    const QString nds = "НДС не облагается";
    const struct {
        const char* what;
        std::function<void(TCompany&)> change;
        QString vat;
        QString separator;
        QString field;  // a field as the code must hold it
        int notes;
    } cases[] = {
        {"plain, no VAT", [](TCompany&) {}, "НДС не облагается.", "|",
         "Purpose=Оплата по счёту № 7 от 17.12.2026; НДС не облагается.", 0},
        {"VAT", [](TCompany&) {}, "в том числе НДС 22 % — 10,00 руб.", "|",
         "Purpose=Оплата по счёту № 7 от 17.12.2026; В том числе НДС 22 % — 10,00 руб.", 0},
        {"a long name", [](TCompany& c) { c.name = QString(200, QChar(u'Я')); }, nds, "|",
         "Name=" + QString(160, QChar(u'Я')), 1},
        {"a long bank", [](TCompany& c) { c.bank_name = QString(50, QChar(u'Б')); }, nds, "|",
         "BankName=" + QString(45, QChar(u'Б')), 1},
        {"a | in the name", [](TCompany& c) { c.name = "ООО Тепло|Плюс"; }, nds, "#", "Name=ООО Тепло|Плюс", 0},
        {"| and # in values",
         [](TCompany& c) {
             c.name = "ООО Тепло|Плюс";
             c.bank_name = "Банк #1";
         },
         nds, "^", "BankName=Банк #1", 0},  // the purpose holds a ";"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCompany seller = base;
        c.change(seller);
        const TPaymentCode code = MakePaymentCode(seller, "7", QDate(2026, 12, 17), 1000, c.vat);
        ASSERT_TRUE(code.Payload.startsWith("ST00012" + c.separator)) << code.Payload.toStdString();
        EXPECT_TRUE(code.Payload.split(c.separator).contains(c.field)) << code.Payload.toStdString();
        EXPECT_EQ(code.Notes.size(), c.notes);
    }
}

TEST_F(DocumentTest, TheInvoiceCarriesAPaymentCodeABanksAppReads)
{
    if (QStandardPaths::findExecutable("zbarimg").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "zbarimg and pdftoppm are needed: bash scripts/deps.sh installs them";
    addLine("Котёл", 1, 148500);
    param.Vat.Rate = 22;
    TDocument doc = document(order);
    doc.MakeScore();
    EXPECT_TRUE(doc.Notes.isEmpty());
    const QString pdf = dir.filePath("счёт.pdf");
    doc.ExcelApp->exportPdf(pdf);
    const auto extent = doc.ExcelApp->usedExtent(0);
    QStringList cells;
    for (const QStringList& row : doc.ExcelApp->readBlock(0, 0, 0, extent.columns, extent.rows))
        cells += row;
    EXPECT_FALSE(cells.filter("Отсканируйте QR-код").isEmpty());
    EXPECT_TRUE(cells.filter("!qr_").isEmpty());
    doc.ExcelApp->close();
    QProcess render;
    render.start("pdftoppm", {"-r", "300", "-png", "-f", "1", "-l", "1", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    QProcess read;
    read.start("zbarimg", {"-q", "--raw", dir.filePath("page-1.png")});
    ASSERT_TRUE(read.waitForFinished(60000));
    // One line of plain spaces: the sum's no-break space is an ordinary one in the code.
    EXPECT_EQ(QString::fromUtf8(read.readAllStandardOutput()).trimmed(),
              "ST00012|Name=" + seller.name + "|PersonalAcc=" + seller.settlement_account + "|BankName=" +
                  seller.bank_name + "|BIC=" + seller.bik + "|CorrespAcc=" + seller.ks + "|PayeeINN=" + seller.inn +
                  "|KPP=" + seller.kpp + "|Sum=14850000|Purpose=Оплата по счёту № " + order.Code +
                  " от 05.03.2013; В том числе НДС 22 % — 26 778,69 руб.");

    seller.settlement_account.clear();
    TDocument without = document(order);
    without.MakeScore();
    ASSERT_EQ(without.Notes.size(), 1);
    EXPECT_TRUE(without.Notes[0].contains("нет расчётного счёта")) << without.Notes[0].toStdString();
    without.ExcelApp->close();
}

namespace {

// The reddish pixels of a paper's first page as rendered: the "ОБРАЗЕЦ" stamp is the only red on
// the shipped papers.
int redPixels(const QString& pdf, const QString& prefix, QString* codes = nullptr)
{
    QProcess render;
    render.start("pdftoppm", {"-r", "300", "-png", "-f", "1", "-l", "1", pdf, prefix});
    if (!render.waitForFinished(60000))
        return -1;
    const QString page = QFileInfo(prefix).path() + "/" + QFileInfo(prefix).fileName() + "-1.png";
    if (codes) {
        QProcess read;
        read.start("zbarimg", {"-q", "--raw", page});
        read.waitForFinished(60000);
        *codes = QString::fromUtf8(read.readAllStandardOutput()).trimmed();
    }
    const QImage image(page);
    int red = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > c.green() + 30 && c.red() > c.blue() + 30;
        }
    return red;
}

}  // namespace

// A paper of the shipped sample seller: "ОБРАЗЕЦ" across both papers, no code to pay by.
TEST_F(DocumentTest, ASamplePaperIsMarkedAndHasNoPaymentCode)
{
    if (QStandardPaths::findExecutable("zbarimg").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "zbarimg and pdftoppm are needed: bash scripts/deps.sh installs them";
    addLine("Котёл", 1, 148500);
    for (const bool sample : {false, true}) {
        TPaperSources sources = session.Papers();
        sources.Sample = sample;
        TDocument doc(order, seller, buyer, sources);
        doc.MakeScore();
        doc.MakeContract();
        EXPECT_TRUE(doc.Notes.isEmpty()) << sample;
        const auto extent = doc.ExcelApp->usedExtent(0);
        QStringList cells;
        for (const QStringList& row : doc.ExcelApp->readBlock(0, 0, 0, extent.columns, extent.rows))
            cells += row;
        EXPECT_EQ(cells.filter("Отсканируйте QR-код").isEmpty(), sample);
        EXPECT_TRUE(cells.filter("!qr_").isEmpty());
        const QString tag = sample ? "sample" : "own";
        doc.ExcelApp->exportPdf(dir.filePath(tag + "-счёт.pdf"));
        doc.WordApp->exportPdf(dir.filePath(tag + "-договор.pdf"));
        doc.ExcelApp->close();
        doc.WordApp->close();
        QString codes;
        const int invoiceRed = redPixels(dir.filePath(tag + "-счёт.pdf"), dir.filePath(tag + "-invoice"), &codes);
        const int contractRed = redPixels(dir.filePath(tag + "-договор.pdf"), dir.filePath(tag + "-contract"));
        EXPECT_EQ(codes.isEmpty(), sample) << codes.toStdString();
        if (sample) {
            EXPECT_GT(invoiceRed, 2000);
            EXPECT_GT(contractRed, 2000);
        } else {
            EXPECT_EQ(invoiceRed, 0);
            EXPECT_EQ(contractRed, 0);
        }
    }
}

// ---------------------------------------------------------------- PDF copies and the letter

namespace {
void withShippedTemplates(ScopedSession& run)
{
    QDir(run.copy.dir.path()).mkpath("documents");
    for (const QString& name : {QString("шаблон_счёта.xls"), QString("шаблон_договора.doc")})
        QFile::copy(QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/" + name, run.copy.dir.filePath("documents/" + name));
}

}  // namespace

// "Отправить покупателю": both papers are kept as PDF in the archive by year and the manager's
// mail program gets a new message to the buyer with both attached; a buyer without an e-mail gets
// a message without an address, and the memo says so.
TEST(PapersMail, TheOrdersPapersGoAsPdfToTheBuyersMailProgram)
{
    ScopedSession run;
    withShippedTemplates(run);
    QStringList memo;
    run.session.SetMemo([&](const QString& text) { memo << text; });
    QTemporaryDir bin;
    const QString args = bin.filePath("args"), command = bin.filePath("mail");
    WriteScript(command, QString("printf '%s\\0' \"$@\" > '%1.part' && mv '%1.part' '%1'").arg(args));
    qputenv("ORDERDESK_MAIL_COMMAND", QFile::encodeName(command));

    const struct {
        QString buyer;
        QString email;
    } cases[] = {{"ООО \"Тепло\"", "zakaz@teplo.example"}, {"ИП Ёлкин", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buyer.toStdString());
        memo.clear();
        MessageRecorder told;
        QFile::remove(args);
        TCompany buyer;
        buyer.name = c.buyer;
        buyer.email = c.email;
        buyer.AppendToDataBase(run.reg());
        TOrder order;
        order.AddProduct("КТ-25", "Котёл", "25", "", 1, "шт.", 148500, 0, "Россия");
        order.Save(run.reg(), c.buyer, QDate(2026, 12, 17), 7);
        ASSERT_TRUE(SendPapers(run.session, order));
        // The command runs on its own: its answer is waited for, bounded.
        WaitUntil([&] { return QFile::exists(args); }, 30000);
        QFile said(args);
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        QStringList got = QString::fromUtf8(said.readAll()).split(QChar(0));
        got.removeLast();  // after the last separator
        const QString invoice = ArchivedInvoice(run.copy.dir.path(), order),
                      contract = ArchivedContract(run.copy.dir.path(), order);
        EXPECT_TRUE(invoice.endsWith("documents/Архив/2026/" + order.Code + " Счёт.pdf")) << invoice.toStdString();
        EXPECT_TRUE(QFileInfo(invoice).size() > 0 && QFileInfo(contract).size() > 0);
        QStringList expected{"--utf8", "--subject", "Счёт и договор № " + order.Code + " от 17.12.2026", "--body"};
        EXPECT_EQ(got.mid(0, 4), expected);
        EXPECT_TRUE(got.value(4).endsWith("Имя менеджера")) << got.value(4).toStdString();
        EXPECT_EQ(got.mid(5, 4), (QStringList{"--attach", invoice, "--attach", contract}));
        EXPECT_EQ(got.mid(9), c.email.isEmpty() ? QStringList() : QStringList{c.email});
        // Said over the window the button was pressed in, not in the memo behind it.
        EXPECT_EQ(told.boxes.size(), c.email.isEmpty() ? 1 : 0);
        if (c.email.isEmpty())
            EXPECT_TRUE(told.boxes[0].second.contains("нет адреса e-mail")) << told.boxes[0].second.toStdString();
    }

    // No mail program to hand the letter to: the launcher's own words, and the folder offered.
    WriteScript(command, "echo 'xdg-email: no method available for opening' >&2; exit 3");
    {
        TOrder order;
        order.AddProduct("КТ-25", "Котёл", "25", "", 1, "шт.", 148500, 0, "Россия");
        order.Save(run.reg(), cases[0].buyer, QDate(2026, 12, 17), 7);
        Answers notNow{TAnswer::No};
        EXPECT_FALSE(SendPapers(run.session, order));
        ASSERT_EQ(notNow.asked.size(), 1);
        EXPECT_TRUE(notNow.asked[0].contains("no method available")) << notNow.asked[0].toStdString();
        EXPECT_TRUE(notNow.asked[0].contains("Открыть папку")) << notNow.asked[0].toStdString();
    }
    qunsetenv("ORDERDESK_MAIL_COMMAND");

    // An archive folder that takes no file: the paper is made all the same, the memo says why
    // its copy is missing, and no letter goes without it.
    TCompany buyer;
    buyer.name = "ООО \"Холод\"";
    buyer.email = "info@holod.example";
    buyer.AppendToDataBase(run.reg());
    TOrder order;
    order.AddProduct("КТ-25", "Котёл", "25", "", 1, "шт.", 1000, 0, "Россия");
    order.Date = QDate(2026, 12, 17);
    order.Save(run.reg(), buyer.name, order.Date, 7);
    const QString year = ArchiveFolder(run.copy.dir.path(), order);
    Unchangeable locked(year);
    if (!locked.set)
        GTEST_SKIP() << locked.skipReason.toStdString();
    // Without a window: the paper made, and the outcome says why its copy is missing.
    TMadePaper made = MakeOrderPaper(run.session, order, buyer, TPaper::Score, false);
    ASSERT_TRUE(made.score);
    made.score->close();
    ASSERT_EQ(made.notes.filter("PDF-копия").size(), 1) << made.notes.join("\n").toStdString();
    EXPECT_TRUE(made.notes.filter("PDF-копия")[0].contains(year)) << made.notes.join("\n").toStdString();
    const TPaperCopies copies = CurrentCopies(run.session, order, buyer);
    EXPECT_EQ(copies.missing, ArchivedInvoice(run.copy.dir.path(), order));
    EXPECT_TRUE(copies.copies.isEmpty());
    EXPECT_EQ(copies.notes.filter("PDF-копия").size(), 1) << copies.notes.join("\n").toStdString();
    // The window's "Счёт" says the same in the memo and gives the paper all the same.
    memo.clear();
    std::unique_ptr<office::Workbook> score;
    std::unique_ptr<office::TextDocument> contract;
    TCompany found;
    MessageRecorder boxes;
    EXPECT_TRUE(MakePaper(run.session, order, found, TPaper::Score, score, contract));
    ASSERT_TRUE(score);
    score->close();
    ASSERT_EQ(memo.filter("PDF-копия").size(), 1) << memo.join("\n").toStdString();
    qputenv("ORDERDESK_MAIL_COMMAND", QFile::encodeName(command));
    QFile::remove(args);
    EXPECT_FALSE(SendPapers(run.session, order));
    qunsetenv("ORDERDESK_MAIL_COMMAND");
    EXPECT_FALSE(QFile::exists(args));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].second.contains("Письмо не открыто")) << boxes.boxes[0].second.toStdString();
}

// What a PDF copy was made from: every input a buyer would read a difference in changes it.
TEST(PapersMail, ACopysFingerprintFollowsEverythingThePaperIsMadeFrom)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath("шаблон.xls");
    auto writeTemplate = [&](const QByteArray& bytes) {
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    writeTemplate("template one");
    TOrder order;
    order.AddProduct("КТ-25", "Котёл", "25", "", 3, "шт.", 1000, 0, "Россия");
    order.Code = "71712261";
    TCompany seller, buyer;
    seller.inn = "7701234567";
    buyer.name = "ООО Тепло";
    TPaperSources sources;
    const QByteArray base = PaperFingerprint(order, seller, buyer, sources, templ);
    EXPECT_EQ(PaperFingerprint(order, seller, buyer, sources, templ), base);
    const struct {
        const char* change;
        std::function<void(TOrder&, TCompany&, TCompany&, TPaperSources&)> apply;
    } cases[] = {
        {"quantity", [](TOrder& o, TCompany&, TCompany&, TPaperSources&) { o.Products[0].Amount = 10; }},
        {"buyer's address", [](TOrder&, TCompany&, TCompany& b, TPaperSources&) { b.legal_address = "Тверь"; }},
        {"seller's account", [](TOrder&, TCompany& s, TCompany&, TPaperSources&) { s.settlement_account = "4070"; }},
        {"VAT on", [](TOrder&, TCompany&, TCompany&, TPaperSources& p) { p.Vat.Rate = 22; }},
        {"VAT on top", [](TOrder&, TCompany&, TCompany&, TPaperSources& p) { p.Vat.Included = false; }},
        {"sample", [](TOrder&, TCompany&, TCompany&, TPaperSources& p) { p.Sample = true; }},
    };
    for (const auto& c : cases) {
        TOrder o = order;
        TCompany s = seller, b = buyer;
        TPaperSources p = sources;
        c.apply(o, s, b, p);
        EXPECT_NE(PaperFingerprint(o, s, b, p, templ), base) << c.change;
    }
    writeTemplate("template two");
    EXPECT_NE(PaperFingerprint(order, seller, buyer, sources, templ), base) << "template";
    const QString copy = dir.filePath("копия.pdf");
    KeepFingerprint(copy, base);
    EXPECT_FALSE(CopyIsCurrent(copy, base));  // no copy beside its fingerprint
    QFile(copy).open(QIODevice::WriteOnly);
    EXPECT_TRUE(CopyIsCurrent(copy, base));
    EXPECT_FALSE(CopyIsCurrent(copy, PaperFingerprint(order, seller, buyer, sources, templ)));
}

// A letter after the order changed carries the invoice of the order as it is now, not the copy
// made before.
TEST(PapersMail, ALetterAfterAChangeCarriesTheNewPapers)
{
    ScopedSession run;
    withShippedTemplates(run);
    QTemporaryDir bin;
    WriteScript(bin.filePath("mail"), "exit 0");
    qputenv("ORDERDESK_MAIL_COMMAND", QFile::encodeName(bin.filePath("mail")));
    TCompany buyer;
    buyer.name = "ООО \"Тепло\"";
    buyer.email = "zakaz@teplo.example";
    buyer.AppendToDataBase(run.reg());
    TOrder order;
    order.AddProduct("КТ-25", "Котёл", "25", "", 3, "шт.", 1000, 0, "Россия");
    order.Save(run.reg(), buyer.name, QDate(2026, 12, 17), 7);
    auto invoiceText = [&] {
        QProcess read;
        read.start("pdftotext", {"-layout", ArchivedInvoice(run.copy.dir.path(), order), "-"});
        read.waitForFinished(60000);
        return QString::fromUtf8(read.readAllStandardOutput()).simplified();
    };
    ASSERT_TRUE(SendPapers(run.session, order));
    EXPECT_TRUE(invoiceText().contains("3 000,00")) << invoiceText().toStdString();
    order.Products[0].Amount = 10;
    order.Save(run.reg(), buyer.name, QDate(2026, 12, 17), 7);
    ASSERT_TRUE(SendPapers(run.session, order));
    EXPECT_TRUE(invoiceText().contains("10 000,00")) << invoiceText().toStdString();
    qunsetenv("ORDERDESK_MAIL_COMMAND");
}

// What a paper puts in Placeholder's place.
QString valueOf(const TDocument::Replacements& replacements, const QString& placeholder)
{
    for (const auto& [what, with] : replacements)
        if (what == placeholder)
            return with;
    return QString("(нет такого)");
}

// The invoice's buyer line carries a contact's label only with its value: no "моб.:" followed by
// nothing.
TEST_F(DocumentTest, AContactsLabelStandsOnlyWithItsValue)
{
    const struct {
        QString phone, cell, line;
    } cases[] = {
        {"8(383) 222-33-44", "8 913 000-11-22", ", тел.: 8(383) 222-33-44, моб.: 8 913 000-11-22"},
        {"8(383) 222-33-44", "", ", тел.: 8(383) 222-33-44"},
        {"", " ", ""},
    };
    for (const auto& c : cases) {
        buyer.phone = c.phone;
        buyer.cellphone = c.cell;
        EXPECT_EQ(valueOf(document(order).ScoreHeaderReplacements(), "!контакты_покупателя!"), c.line)
            << c.phone.toStdString();
    }
    // The contract's line of contacts: the first one capitalised, the missing ones left out, a
    // number never broken between lines (no-break spaces and hyphens inside it).
    const struct {
        QString phone, fax, cell, email, line;
    } contract[] = {
        {"8(383) 222-33-44", "", "8 913 000-11-22", "a@b.example",
         "Телефон: 8(383)\u00A0222\u201133\u201144, мобильный: 8\u00A0913\u00A0000\u201111\u201122, e-mail: a@b.example"},
        {"", "", "", "a@b.example", "E-mail: a@b.example"},
        {"", "", "", "", ""},
    };
    for (const auto& c : contract) {
        buyer.phone = c.phone;
        buyer.fax = c.fax;
        buyer.cellphone = c.cell;
        buyer.email = c.email;
        EXPECT_EQ(valueOf(document(order).ContractTotalReplacements(), "!контакты покупателя!"), c.line)
            << c.line.toStdString();
    }
}

// The invoice asks for the accountant's signature only when the settings name an accountant; the
// head's name stands under the head's line.
TEST_F(DocumentTest, TheAccountantSignsOnlyWhenNamed)
{
    addLine("Котёл", 1, 1000);
    for (const QString& accountant : {QString("Иванова М. С."), QString()}) {
        SCOPED_TRACE(accountant.toStdString());
        param.Accountant = accountant;
        TDocument doc = document(order);
        doc.MakeScore();
        const auto extent = doc.ExcelApp->usedExtent(0);
        QStringList cells;
        for (const QStringList& row : doc.ExcelApp->readBlock(0, 0, 0, extent.columns, extent.rows))
            cells += row;
        doc.ExcelApp->close();
        EXPECT_EQ(cells.contains("Бухгалтер"), !accountant.isEmpty());
        if (!accountant.isEmpty())
            EXPECT_TRUE(cells.contains(accountant));
        EXPECT_TRUE(cells.contains(seller.representative));
        EXPECT_TRUE(cells.filter("!бухгалтер").isEmpty());
    }
}

// Each party's requisites labelled by what they are: a sole trader's INN alone and his ОГРНИП, a
// buyer with only a legal address without a bare comma, the seller's postal address where it
// differs from the legal one.
TEST(PaperRequisites, LabelledByWhatEachPartyIs)
{
    struct Case {
        const char* name;
        QString inn, kpp, ogrn, legal, actual, postal;
        QString taxNumbers, registration, buyerLine, postalLine;
    };
    const Case cases[] = {
        {"company", "7707083893", "784201001", "1027700132195", "190000, СПб, Невский пр., 1", "г. Химки", "",
         "ИНН 7707083893, КПП 784201001", "ОГРН 1027700132195",
         "ООО \"Х\", ИНН 7707083893, КПП 784201001, г. Химки", ""},
        {"sole trader", "500100732259", "", "304500116000157", "г. Энск", "", "а/я 5, г. Энск", "ИНН 500100732259",
         "ОГРНИП 304500116000157", "ООО \"Х\", ИНН 500100732259, г. Энск", "Почтовый адрес: а/я 5, г. Энск"},
        {"sole trader with a KPP typed", "500100732259", "123", "", "", "", "", "ИНН 500100732259", "",
         "ООО \"Х\", ИНН 500100732259", ""},
        {"only a legal address", "", "", "", "г. Энск, ул. Лесная, 1", "", "г. Энск, ул. Лесная, 1", "", "",
         "ООО \"Х\", г. Энск, ул. Лесная, 1", ""},
    };
    for (const Case& c : cases) {
        TCompany party;
        party.name = "ООО \"Х\"";
        party.inn = c.inn;
        party.kpp = c.kpp;
        party.ogrn = c.ogrn;
        party.legal_address = c.legal;
        party.actual_address = c.actual;
        party.mailing_address = c.postal;
        TOrder order;
        TDocument doc(order, party, party, TPaperSources{});
        QMap<QString, QString> got;
        for (const auto& [what, with] : doc.ContractRequisiteReplacements() + doc.ScoreHeaderReplacements())
            got[what] = with;
        EXPECT_EQ(got["!покупатель инн кпп!"], c.taxNumbers) << c.name;
        EXPECT_EQ(got["!покупатель регистрация!"], c.registration) << c.name;
        EXPECT_EQ(got["!реквизиты_покупателя!"], c.buyerLine) << c.name;
        EXPECT_EQ(got["!продавец адрес для писем!"], c.postalLine) << c.name;
    }
}

namespace {

// A paper's text as its PDF has it, the white space folded; the paper closed.
QString textOf(office::Workbook& paper, const QString& pdf)
{
    paper.exportPdf(pdf);
    paper.close();
    QProcess read;
    read.start("pdftotext", {"-layout", pdf, "-"});
    read.waitForFinished(60000);
    return QString::fromUtf8(read.readAllStandardOutput()).simplified();
}

}  // namespace

// The reconciliation statement from the shipped template, read back from its PDF: both parties,
// the period, the opening balance, one row per entry, the turnover, the closing balance on the
// buyer's side and who owes whom in words.
TEST_F(DocumentTest, TheReconciliationStatementReadsBackFromItsPdf)
{
    TReconciliation r;
    r.from = QDate(2026, 12, 1);
    r.to = QDate(2026, 12, 31);
    r.opening = 60000;
    r.rows = {{QDate(2026, 12, 10), "Счёт № 1101242 от 10.12.2026", 14850050, 0},
              {QDate(2026, 12, 15), "Оплата (п/п № 2 от 15.12.2026)", 0, 10000000}};
    r.debit = 14850050;
    r.credit = 10000000;
    buyer.name = "ООО \"Ромашка\"";
    buyer.inn = "7707083893";
    std::unique_ptr<office::Workbook> paper = MakeReconciliationPaper(
        *SharedOffice(), QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_акта_сверки.xls", false, r, seller, buyer);
    const QString text = textOf(*paper, dir.filePath("акт.pdf"));
    for (const QString& expected :
         {QString("Акт сверки взаимных расчётов"), QString("за период с 01.12.2026 по 31.12.2026"),
          "между " + seller.name + " (ИНН " + seller.inn + ", КПП " + seller.kpp + ") и ООО \"Ромашка\" (ИНН 7707083893",
          QString("Сальдо на 01.12.2026 600,00"), QString("1 10.12.2026 Счёт № 1101242 от 10.12.2026 148 500,50"),
          QString("2 15.12.2026 Оплата (п/п № 2 от 15.12.2026) 100 000,00"),
          QString("Обороты за период 148 500,50 100 000,00"), QString("Сальдо на 31.12.2026 49 100,50"),
          "На 31.12.2026 задолженность в пользу " + seller.name + " составляет 49 100,50 руб. (Сорок девять тысяч сто "
          "рублей 50 копеек).",
          "От " + seller.name, QString("От ООО \"Ромашка\"")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
    EXPECT_FALSE(text.contains('!')) << text.toStdString();  // no placeholder left
}

// The УПД from the shipped template, read back from its PDF, against sums worked out by hand: a VAT
// payer's (status 1) with VAT included and on top, each line's VAT rounded as the invoice rounds
// it, and one without VAT (status 2); a unit with no ОКЕИ code is printed without one and said.
TEST_F(DocumentTest, TheUpdReadsBackFromItsPdfForEachStatus)
{
    TOrder o;
    o.Code = "1171242";
    o.Number = 42;
    o.Date = QDate(2026, 12, 17);
    o.AddProduct("К-1", "Котёл", "", "", 2, "шт.", 1500.5, 0, "Россия");
    o.AddProduct("Т-1", "Труба", "", "", 3, "бухта", 100, 0, "Россия");
    TShipment s;
    s.number = 12;
    s.date = QDate(2026, 12, 18);
    s.orderCode = o.Code;
    s.orderNumber = "42";
    s.basis = "Договор № 1171242 от 17.12.2026";
    s.lines = {{1, "К-1", "Котёл", 2, "шт."}, {2, "Т-1", "Труба", 3, "бухта"}};
    buyer.name = "ООО \"Ромашка\"";
    buyer.inn = "7707083893";
    buyer.kpp = "784201001";
    TPayment paid = payment_scenario::part("101", 100000, o.Code);
    const struct {
        const char* what;
        std::optional<int> rate;
        bool included;
        QStringList expected;
    } cases[] = {
        {"VAT included", 22, true,
         {"Статус: 1", "Счёт-фактура № 12 от 18.12.2026", "ИНН/КПП покупателя: 7707083893/784201001",
          "К-1 1 Котёл 796 шт. 2 1 229,92 2 459,84 без акциза 22 % 541,16 3 001,00",
          "Т-1 2 Труба бухта 3 81,97 245,90 без акциза 22 % 54,10 300,00", "Всего к оплате (9) 2 705,74 X 595,26 3 301,00",
          "К платёжно-расчётному документу № 101 от 15.12.2026", "Основание передачи (сдачи) / получения (приёмки): "
                                                                    "Договор № 1171242 от 17.12.2026",
          "Валюта: наименование, код: Российский рубль, 643", "Дата отгрузки, передачи (сдачи): 18.12.2026"}},
        {"VAT on top", 22, false,
         {"Статус: 1", "2 1 500,50 3 001,00 без акциза 22 % 660,22 3 661,22",
          "Всего к оплате (9) 3 301,00 X 726,22 4 027,22"}},
        {"no VAT", std::nullopt, true,
         {"Статус: 2", "2 1 500,50 3 001,00 без акциза без НДС без НДС 3 001,00",
          "Всего к оплате (9) 3 301,00 X без НДС 3 301,00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUpdSources sources;
        sources.vat.Rate = c.rate;
        sources.vat.Included = c.included;
        sources.accountant = "Петрова Е. В.";
        sources.manager = "Иванов И. И.";
        sources.payments = {paid};
        QStringList notes;
        std::unique_ptr<office::Workbook> paper =
            MakeUpdPaper(*SharedOffice(), QStringLiteral(ORDERDESK_BUILD_DOCUMENTS) + "/шаблон_упд.xls", false, s, o,
                         seller, buyer, sources, &notes);
        const QString text = textOf(*paper, dir.filePath("упд.pdf"));
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(QString(expected).replace(' ', ' '))) << expected.toStdString() << "\nin: "
                                                                             << text.toStdString();
        EXPECT_FALSE(text.contains('!')) << text.toStdString();
        EXPECT_EQ(notes, QStringList{"Единицы «бухта» нет в таблице кодов ОКЕИ программы: в УПД № 12 она записана без "
                                     "кода."});
    }
}
