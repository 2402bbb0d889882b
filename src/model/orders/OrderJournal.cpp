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
    qint32 amount = 0;
    if (!ParseWhole(row.value(7), amount) || amount < 0)
        return Unreadable{"количество", 7};
    if (!ParseReal(row.value(9), line.Price))
        return Unreadable{"цена", 9};
    if (!ParseReal(row.value(10), line.FirstIgnitionCost))
        return Unreadable{"стоимость первого розжига", 10};
    line.Article = row.value(3);
    line.Name = row.value(4);
    line.Power = row.value(5);
    line.HopperSize = row.value(6);
    line.Amount = quint32(amount);
    line.Measure = row.value(8);
    line.Maker = row.value(11);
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
            if (!ParseDate(row.value(1), order.Date))
                unreadable(Code, line, "дата", row.value(1));
            order.Number = wholeOf(row.value(0));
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
