/*
 * Adds up shipped quantities per order and line once, at construction, and answers every query
 * from those sums.
 */
#include "shipments/Shipping.h"

TShipped::TShipped(const QVector<TShipment>& shipments)
{
    for (const TShipment& s : shipments)
        for (const TShipment::Line& l : s.lines)
            orders_[{s.orderCode, s.orderNumber}][l.line] += l.amount;
}

qint64 TShipped::Of(const QString& code, const QString& number, int line) const
{
    // An unknown order or line gives 0.
    return orders_.value({code, number}).value(line);
}

int TShipped::LinesShipped(const TOrderSummary& o) const
{
    const auto found = orders_.constFind({o.Code, o.Number});
    if (found == orders_.constEnd())
        return 0;
    int whole = 0;
    // Lines count from 1, amounts from 0. With amounts 5 and 2 and 6 and 1 shipped, only the first
    // line counts.
    for (int i = 0; i < o.LineAmounts.size(); ++i)
        whole += found->value(i + 1) >= qint64(o.LineAmounts[i]);
    return whole;
}

QString TShipped::StatusOf(const TOrderSummary& o) const
{
    if (!Any(o))
        return QStringLiteral("не отгружен");
    if (Whole(o))
        return QStringLiteral("отгружен");
    // Can show 0 lines when none has left in full.
    return QString("частично (%1 из %2 строк)").arg(LinesShipped(o)).arg(o.Lines);
}
