/*
 * Fills the contract and invoice templates from one order and its two companies. The Replacements
 * methods only compute pairs of placeholder and value; MakeContract and MakeScore open the
 * template, apply the pairs and keep the open document in WordApp or ExcelApp. The invoice also
 * gets a table of lines, built between its header and its totals. The order and companies are held
 * by reference, so they must outlive the TDocument.
 */
#include "document_generation/uDocuments.h"

#include "office/DocumentsOffice.h"
#include "office/Office.h"
#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/uCompany.h"
#include "shell/uParam.h"

#include <algorithm>

namespace {

// The invoice's line table: the first line row, and the columns (counted from 1) a line fills.
constexpr int kFirstLineRow = 22;
constexpr int kFirstColumn = 1;  // A
constexpr int kLastColumn = 60;  // BH
// Borders and copying start at B, although rows are inserted from A on.
constexpr int kBorderFrom = 2;   // B
// Both ends are included and counted from 1, while the office calls count from 0, hence the "- 1"
// wherever a span is used. Columns 31, 37, 41, 49, 59 and 60 belong to no span and stay unmerged.
struct Span {
    int first, last;
};
// B:C number, D:G article, H:AD name, AF:AJ quantity, AL:AN unit, AP:AV price, AX:BF sum.
constexpr Span kMerged[] = {{2, 3}, {4, 7}, {8, 30}, {32, 36}, {38, 40}, {42, 48}, {50, 58}};

// Shared by the contract, the invoice rows and the totals, so that one product has the same sum in
// all of them.
double lineSum(const TProduct& p) { return static_cast<double>(p.Amount) * p.Price; }

}  // namespace

TDocument::TDocument(TOrder& Order, TCompany& Seller, TCompany& Buyer) : Order(Order), Seller(Seller), Buyer(Buyer) {}

// Defined here because the unique_ptr members need the complete office types to destroy them, and
// the header only declares those types.
TDocument::~TDocument() = default;

TDocument::Replacements TDocument::ContractReplacements() const
{
    // The first line describes the goods, whether or not it was deleted.
    const TProduct first = Order.ProductCount() > 0 ? Order.GetProduct(0) : TProduct();
    // With no lines in the order, first is a default TProduct and the goods' placeholders take its
    // values.
    return {
        {"!номер договора!", Order.Code},
        {"!продавец название компании!", Seller.name},
        {"!дата!", FormatShortDate(Order.Date)},
        {"!производитель!", Seller.maker},
        {"!покупатель название компании!", Buyer.name},
        {"!имя представителя!", Buyer.post_representative},
        {"!действующий на основании!", Buyer.action_basis},
        {"!котёл!", first.Name},
        {"!где произведён!", first.Maker},
        {"!штуки!", FormatWhole(first.Amount)},
        {"!сумма цифрой!", FormatGeneral(lineSum(first))},
        {"!продавец инн!", Seller.inn},
        {"!продавец кпп!", Seller.kpp},
        {"!продавец огрн!", Seller.ogrn},
        {"!продавец название банка!", Seller.bank_name},
        {"!продавец рс!", Seller.settlement_account},
        {"!продавец кс!", Seller.ks},
        {"!продавец бик!", Seller.bik},
        {"!продавец юр. адрес!", Seller.legal_address},
        {"!продавец телефон!", Seller.phone},
        {"!продавец сотовый телефон!", Seller.cellphone},
        {"!продавец email!", Seller.email},
        {"!покупатель юр. адрес!", Buyer.legal_address},
        {"!покупатель факт . адрес!", Buyer.actual_address},
        {"!покупатель почтовый адрес!", Buyer.mailing_address},
        {"!покупатель название банка!", Buyer.bank_name},
        {"!покупатель инн!", Buyer.inn},
        {"!покупатель кпп!", Buyer.kpp},
        {"!покупатель огрн!", Buyer.ogrn},
        {"!покупатель бик!", Buyer.bik},
        {"!покупатель рс!", Buyer.settlement_account},
        {"!покупатель кс!", Buyer.ks},
        {"!покупатель телефон!", Buyer.phone},
        {"!покупатель факс!", Buyer.fax},
        {"!покупатель сотовый телефон!", Buyer.cellphone},
        {"!покупатель email!", Buyer.email},
        {"!покупатель должность!", Buyer.post_representative},
        {"!покупатель имя представителя!", Buyer.representative},
        {"!мощность!", first.Power},
        {"!размер бункера!", first.HopperSize},
    };
}

TDocument::Replacements TDocument::ScoreHeaderReplacements() const
{
    return {
        {"!имя_банка_продавца!", Seller.bank_name},
        {"!инн_продавца!", Seller.inn},
        {"!кпп_продавца!", Seller.kpp},
        {"!название_компании_продавца!", Seller.name},
        {"!бик_продавца!", Seller.bik},
        {"!номер_счёта!", Order.Code},
        {"!дата_счёта!", FormatShortDate(Order.Date)},
        {"!почтовый_адрес!", Seller.actual_address},
        {"!название_компании_покупателя!", Buyer.name},
        {"!фактический_адрес_покупателя!", Buyer.actual_address},
        {"!телефон_покупателя!", Buyer.phone},
        {"!сотовый_телефон_покупателя!", Buyer.cellphone},
    };
}

TDocument::Replacements TDocument::ScoreTotalReplacements() const
{
    double total = 0;
    // Skips lines without a name just as MakeScore does, so the total equals the sum of the rows
    // printed: 2 × 100 and 1 × 50 beside a nameless line give 250.
    for (const TProduct& p : Order.GetProducts())
        if (!p.Name.isEmpty())
            total += lineSum(p);
    return {
        {"!итого!", FormatGeneral(total)},
        {"!всего_товаров!", FormatWhole(Order.ProductCount())},
        {"!общая_сумма_товаров!", FormatGeneral(total)},
    };
}

// Needs WordApp, so MakeContract must have run first.
bool TDocument::FindAndReplace(const QString& What, const QString& With) { return WordApp->replaceAll(What, With) > 0; }

void TDocument::MakeContract()
{
    const QString path = Param->ContractTemplatePath();
    office::CheckTemplateExists(path, "договора");  // before any office is started for it
    auto office = office::DocumentsOffice();
    // The local variable office does not get in the way of office::DocumentsVisible(), since a
    // name before "::" is looked up only among namespaces and types. Calling this again drops the
    // handle to the earlier document.
    WordApp = office->newTextFromTemplate(path, !office::DocumentsVisible());
    for (const auto& [what, with] : ContractReplacements())
        FindAndReplace(what, with);
}

void TDocument::MakeScore()
{
    const QString path = Param->ScoreTemplatePath();
    office::CheckTemplateExists(path, "счёта");  // before any office is started for it
    auto office = office::DocumentsOffice();
    ExcelApp = office->newWorkbookFromTemplate(path, !office::DocumentsVisible());
    for (const auto& [what, with] : ScoreHeaderReplacements())
        ExcelApp->replaceInCells(0, what, with);

    // One row per live line, numbered by its place in the whole order.
    QVector<QVariantList> values;
    for (int i = 0; i < Order.ProductCount(); ++i) {
        const TProduct& p = Order.GetProducts()[i];
        if (p.Name.isEmpty())
            continue;
        // One cell for each column from 2 to 58, 57 in all; those not put below stay empty.
        QVariantList row(kMerged[6].last - kMerged[0].first + 1);
        // Takes sheet columns counted from 1, so column 2 lands at index 0 and column 50 at 48.
        // Each value goes to the first column of its span, the cell that stands for the merged
        // block.
        auto put = [&](int column, const QVariant& v) { row[column - kMerged[0].first] = v; };
        put(2, double(i + 1));
        put(4, p.Article);
        put(8, p.Name);
        put(32, double(p.Amount));
        put(38, p.Measure);
        put(42, p.Price);
        put(50, lineSum(p));
        values << row;
    }
    const int lines = values.size();
    // An order without live lines leaves the table as the template has it, and the totals are
    // still filled in.
    if (lines > 0) {
        const int top = kFirstLineRow - 1;  // zero-based from here on
        ExcelApp->insertRows(0, top, lines, kFirstColumn - 1, kLastColumn - 1);
        // Lay out the first line row, then copy it down, doubling the copied block each time:
        // a few office calls for any number of lines.
        ExcelApp->setAllBorders(0, kBorderFrom - 1, top, kLastColumn - 1, top);
        for (const Span& s : kMerged)
            ExcelApp->merge(0, s.first - 1, top, s.last - 1, top);
        // For 5 lines the copies are 1, 2 and 1 rows, with done going 1, 2, 4, 5. As n never
        // exceeds done, the source rows are always laid out already and never overlap the target.
        for (int done = 1; done < lines;) {
            const int n = std::min(done, lines - done);
            ExcelApp->copyRange(0, kBorderFrom - 1, top, kLastColumn - 1, top + n - 1, kBorderFrom - 1, top + done);
            done += n;
        }
        // Written after the copying, so that only the layout is multiplied, and in a single call.
        // The block starts at column B, matching index 0 of each row.
        ExcelApp->setValues(0, kMerged[0].first - 1, top, values);
    }
    for (const auto& [what, with] : ScoreTotalReplacements())
        ExcelApp->replaceInCells(0, what, with);
}
