#include "orders/OrderJournal.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/RegisterCopy.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace {

constexpr int kCodeColumn = TRegisterCopy::kCodeColumn;

// An order is its code and number.
std::pair<QString, QString> keyOf(const QStringList& row) { return {row.value(kCodeColumn - 1), row.value(0)}; }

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

QVector<TOrderSummary> SummarizeOrders(const QVector<QStringList>& Rows)
{
    QVector<TOrderSummary> orders;
    QHash<std::pair<QString, QString>, int> at;  // key → index in orders
    QVector<int> lastRow;
    for (int r = 0; r < Rows.size(); ++r) {
        const QStringList& row = Rows[r];
        if (row.value(kCodeColumn - 1).isEmpty())
            continue;
        const auto key = keyOf(row);
        auto found = at.find(key);
        if (found == at.end()) {
            found = at.insert(key, orders.size());
            orders.push_back({row.value(0), ShownDate(row.value(1)), row.value(2), row.value(kCodeColumn - 1), 0, 0});
            lastRow.push_back(r);
        }
        TOrderSummary& o = orders[found.value()];
        ++o.Lines;
        // Only what the total needs is read here: the list reads every row of the register.
        qint32 amount = 0;
        double price = 0;
        if (ParseWhole(row.value(7), amount) && amount >= 0 && ParseReal(row.value(9), price))
            o.Total += double(amount) * price;
        else
            o.TotalKnown = false;
        lastRow[found.value()] = r;
    }
    // Saved last, first: an order saved again stands at the end of the sheet.
    QVector<int> order(orders.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return lastRow[a] > lastRow[b]; });
    QVector<TOrderSummary> sorted;
    sorted.reserve(orders.size());
    for (int i : order)
        sorted.push_back(orders[i]);
    return sorted;
}

TOrder OrderFromRows(const QVector<QStringList>& Rows, const QString& Code, const QString& Number)
{
    TOrder order;
    for (const QStringList& row : Rows) {
        if (!TRegisterCopy::IsRowOf(row, Code, Number))
            continue;
        const int line = order.ProductCount() + 1;
        if (order.Code.isEmpty()) {
            if (!ParseDate(row.value(1), order.Date))
                unreadable(Code, line, "дата", row.value(1));
            order.Number = wholeOf(row.value(0));
            order.BuyerName = row.value(2);
            order.Code = Code;
            order.KeepsNumber = true;
        }
        TProduct product;
        if (const std::optional<Unreadable> bad = readStoredLine(row, product))
            unreadable(Code, line, bad->what, row.value(bad->column));
        order.AddProduct(product);
    }
    return order;
}
