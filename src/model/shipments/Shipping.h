#pragma once

#include "register/OrderSummary.h"
#include "shipments/Shipment.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

// What of each order has left: per order and line, the quantity shipped.
class TShipped {
public:
    explicit TShipped(const QVector<TShipment>& Shipments);
    qint64 Of(const QString& Code, const QString& Number, int Line) const;
    // The order's lines shipped whole, and how many it has.
    int LinesShipped(const TOrderSummary& Order) const;
    bool Whole(const TOrderSummary& Order) const { return Order.Lines > 0 && LinesShipped(Order) == Order.Lines; }
    bool Any(const TOrderSummary& Order) const { return orders_.contains({Order.Code, Order.Number}); }
    // As the orders' list shows it: "не отгружен", "частично (2 из 4 строк)", "отгружен".
    QString StatusOf(const TOrderSummary& Order) const;

private:
    QHash<QPair<QString, QString>, QHash<int, qint64>> orders_;
};
