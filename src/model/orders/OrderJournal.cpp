#include "orders/OrderJournal.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/RegisterCopy.h"

#include <QHash>
#include <algorithm>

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

}  // namespace

bool ReadStoredLine(const QStringList& Row, TProduct& Line)
{
    qint32 amount = 0;
    if (!ParseWhole(Row.value(7), amount) || amount < 0 || !ParseReal(Row.value(9), Line.Price) ||
        !ParseReal(Row.value(10), Line.FirstIgnitionCost))
        return false;
    Line.Article = Row.value(3);
    Line.Name = Row.value(4);
    Line.Power = Row.value(5);
    Line.HopperSize = Row.value(6);
    Line.Amount = quint32(amount);
    Line.Measure = Row.value(8);
    Line.Maker = Row.value(11);
    return true;
}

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
        if (!ReadStoredLine(row, product)) {
            qint32 amount = 0;
            if (!ParseWhole(row.value(7), amount) || amount < 0)
                unreadable(Code, line, "количество", row.value(7));
            if (!ParseReal(row.value(9), product.Price))
                unreadable(Code, line, "цена", row.value(9));
            unreadable(Code, line, "стоимость первого розжига", row.value(10));
        }
        order.AddProduct(product);
    }
    return order;
}
