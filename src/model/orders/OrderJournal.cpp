#include "orders/OrderJournal.h"

#include "platform/Formats.h"
#include "register/BuyerSearch.h"
#include "register/RegisterCopy.h"

#include <QHash>
#include <algorithm>
#include <QLocale>

namespace {

constexpr int kCodeColumn = TRegisterCopy::kCodeColumn;

QString keyOf(const QStringList& row) { return row.value(kCodeColumn - 1) + '\n' + row.value(0); }

double realOf(const QString& text)
{
    double value = 0;
    return ParseReal(text, value) ? value : 0;
}

quint32 wholeOf(const QString& text)
{
    qint32 value = 0;
    return ParseWhole(text, value) && value > 0 ? quint32(value) : 0;
}

QDate dateOf(const QString& text)
{
    const QDate regional = QLocale().toDate(text, QLocale::ShortFormat);
    return regional.isValid() ? regional : QDate::fromString(text, "dd.MM.yyyy");
}

}  // namespace

QVector<TOrderSummary> SummarizeOrders(const QVector<QStringList>& Rows)
{
    QVector<TOrderSummary> orders;
    QHash<QString, int> at;  // key → index in orders
    QVector<int> lastRow;
    for (int r = 0; r < Rows.size(); ++r) {
        const QStringList& row = Rows[r];
        if (row.value(kCodeColumn - 1).isEmpty())
            continue;
        const QString key = keyOf(row);
        auto found = at.find(key);
        if (found == at.end()) {
            found = at.insert(key, orders.size());
            orders.push_back({row.value(0), row.value(1), row.value(2), row.value(kCodeColumn - 1), 0, 0});
            lastRow.push_back(r);
        }
        TOrderSummary& o = orders[found.value()];
        ++o.Lines;
        o.Total += double(wholeOf(row.value(7))) * realOf(row.value(9));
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

QVector<TOrderSummary> FilterOrders(const QVector<TOrderSummary>& Orders, const QString& Filter)
{
    const QString wanted = SearchKey(Filter);
    if (wanted.isEmpty())
        return Orders;
    QVector<TOrderSummary> found;
    for (const TOrderSummary& o : Orders)
        if (SearchKey(o.Buyer).contains(wanted) || o.Code.contains(wanted) || o.Date.contains(wanted))
            found.push_back(o);
    return found;
}

TOrder OrderFromRows(const QVector<QStringList>& Rows, const QString& Code, const QString& Number)
{
    TOrder order;
    for (const QStringList& row : Rows) {
        if (!TRegisterCopy::IsRowOf(row, Code, Number))
            continue;
        if (order.Code.isEmpty()) {
            order.Number = wholeOf(row.value(0));
            order.Date = dateOf(row.value(1));
            order.BuyerName = row.value(2);
            order.Code = Code;
            order.KeepsNumber = true;
        }
        order.AddProduct(TProduct{row.value(3), row.value(4), row.value(5), row.value(6), wholeOf(row.value(7)),
                                  row.value(8), realOf(row.value(9)), realOf(row.value(10)), row.value(11)});
    }
    return order;
}
