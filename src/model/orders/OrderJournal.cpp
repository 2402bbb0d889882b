#include "orders/OrderJournal.h"

#include "orders/OrderCatalogue.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/OrderRow.h"

#include <optional>

namespace {

quint32 wholeOf(const QString& text)
{
    qint32 value = 0;
    return ParseWhole(text, value) && value > 0 ? quint32(value) : 0;
}

// A stored value that cannot be read stops the action that needs it: taken as 0, it would reach
// the papers and, saved again, replace the manager's value for good.
[[noreturn]] void unreadable(const QString& code, int line, const QString& what, const QString& text)
{
    throw AppError(QString("Заказ № %1, строка %2: %3 «%4» в базе данных не читается. С заказом ничего не "
                           "сделано, в базе ничего не изменено: исправьте это значение в базе данных.")
                       .arg(code)
                       .arg(line)
                       .arg(what, text));
}

// The field of a stored line that does not read: its name for the manager, and its column.
struct Unreadable {
    const char* what;
    int column;
};

// One line from its orders sheet row; the first field that does not read, if one does not.
std::optional<Unreadable> readStoredLine(const QStringList& row, TProduct& line)
{
    using namespace order_row;
    qint32 amount = 0;
    if (!ParseWhole(row.value(kAmount), amount) || amount < 0)
        return Unreadable{"количество", kAmount};
    if (!ParseReal(row.value(kPrice), line.Price))
        return Unreadable{"цена", kPrice};
    if (!ParseReal(row.value(kFirstIgnitionCost), line.FirstIgnitionCost))
        return Unreadable{"стоимость первого розжига", kFirstIgnitionCost};
    line.Article = row.value(kArticle);
    line.Name = row.value(kName);
    line.Power = row.value(kPower);
    line.HopperSize = row.value(kHopperSize);
    line.Amount = quint32(amount);
    line.Measure = row.value(kMeasure);
    line.Maker = row.value(kMaker);
    return std::nullopt;
}

}  // namespace

TOrder OrderFromRows(const QVector<QStringList>& Rows, const QString& Code, const QString& Number)
{
    TOrder order;
    for (const QStringList& row : Rows) {
        if (!order_row::IsOf(row, Code, Number))
            continue;
        const int line = order.ProductCount() + 1;
        if (order.Code.isEmpty()) {
            if (!ParseDate(row.value(order_row::kDate), order.Date))
                unreadable(Code, line, "дата", row.value(order_row::kDate));
            order.Number = wholeOf(row.value(order_row::kNumber));
            order.BuyerName = row.value(order_row::kBuyer);
            order.BuyerInn = row.value(order_row::kBuyerInn);
            order.BuyerKpp = row.value(order_row::kBuyerKpp);
            order.Code = Code;
            order.KeepsNumber = true;
        }
        TProduct product;
        if (const std::optional<Unreadable> bad = readStoredLine(row, product))
            unreadable(Code, line, bad->what, row.value(bad->column));
        product.Origin = CatalogueRowOf(product, QString());
        order.AddProduct(product);
        if (!order.StoredRows)
            order.StoredRows.emplace();
        order.StoredRows->push_back(row);
    }
    return order;
}
