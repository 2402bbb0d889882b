#pragma once

// The same shipments on either engine: an order shipped in two parts numbered 1 and 2, nothing
// shipped twice or past what was ordered, a new year numbered from 1 again, an action taken back
// leaving nothing.

#include "orders/uOrder.h"
#include "platform/AppError.h"
#include "register/Register.h"
#include "shipments/Shipping.h"

#include <gtest/gtest.h>

namespace shipment_scenario {

inline TShipment of(const TOrder& order, QVector<QPair<int, quint32>> lines, QDate date = QDate(2026, 12, 17))
{
    TShipment s;
    s.date = date;
    s.orderCode = order.Code;
    s.orderNumber = QString::number(order.Number);
    s.basis = "Договор № " + order.Code;
    for (const auto& [line, amount] : lines) {
        const TProduct& p = order.GetProducts().at(line - 1);
        s.lines << TShipment::Line{line, p.Article, p.Name, amount, p.Measure};
    }
    s.recordedAt = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
    s.recordedBy = 7;
    return s;
}

inline void Run(TRegister& reg)
{
    TOrder order;
    order.AddProduct("К-1", "Котёл", "", "", 2, "шт.", 1000, 0, "Россия");
    order.AddProduct("Г-1", "Горелка", "", "", 1, "шт.", 500, 0, "Россия");
    order.Save(reg, QString("ООО Тепло"), QDate(2026, 12, 17), 7);
    ASSERT_TRUE(reg.Shipments().isEmpty());

    const TShipment first = reg.RecordShipment(of(order, {{1, 1}}));
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.Identity(), "1|2026");
    const TOrderSummary summary = reg.OrderSummaries().value(0);
    EXPECT_EQ(TShipped(reg.Shipments()).StatusOf(summary), "частично (0 из 2 строк)");
    // Past what is left of a line: refused, and nothing recorded.
    try {
        reg.RecordShipment(of(order, {{1, 2}}));
        ADD_FAILURE() << "shipped past the order";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "«Котёл»: заказано 2, отгружено 1 — отгрузить можно не больше 1, а указано 2. Отгрузка не "
                            "записана.");
    }
    EXPECT_THROW(reg.RecordShipment(of(order, {})), AppError);
    const TShipment rest = reg.RecordShipment(of(order, {{1, 1}, {2, 1}}));
    EXPECT_EQ(rest.number, 2);
    EXPECT_EQ(reg.Shipments(), (QVector<TShipment>{first, rest}));
    EXPECT_EQ(TShipped(reg.Shipments()).StatusOf(summary), "отгружен");
    EXPECT_THROW(reg.RecordShipment(of(order, {{2, 1}})), AppError);  // nothing left

    // Taken back with its action; a new year starts from 1.
    TOrder next;
    next.AddProduct("К-2", "Котёл", "", "", 5, "шт.", 1000, 0, "Россия");
    next.Save(reg, QString("ООО Тепло"), QDate(2026, 12, 20), 7);
    {
        TRegisterAction action(reg);
        EXPECT_EQ(reg.RecordShipment(of(next, {{1, 5}})).number, 3);
    }
    EXPECT_EQ(reg.Shipments().size(), 2);
    EXPECT_EQ(reg.RecordShipment(of(next, {{1, 2}}, QDate(2027, 1, 10))).number, 1);
    EXPECT_EQ(reg.RecordShipment(of(next, {{1, 2}})).number, 3);
}

}  // namespace shipment_scenario
