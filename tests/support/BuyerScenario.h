#pragma once

// The same day with buyers on either engine: namesakes told apart on the orders, an older order
// asked about once, a buyer corrected, merged and removed, a stale change refused.

#include "orders/OrderJournal.h"
#include "orders/uOrder.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/BuyerChanges.h"
#include "register/Register.h"

#include <gtest/gtest.h>

namespace buyer_scenario {

inline TCompany company(const QString& name, const QString& inn, const QString& kpp, const QString& address,
                        const QString& phone = QString())
{
    TCompany c;
    c.name = name;
    c.inn = inn;
    c.kpp = kpp;
    c.legal_address = address;
    c.phone = phone;
    c.post_representative = "Директор";
    return c;
}

inline TOrder order(TRegister& reg, const TBuyerRef& buyer, const QString& article)
{
    TOrder o;
    o.AddProduct(article, "Котёл " + article, "25", "", 1, "шт.", 1000, 0, "Россия");
    o.Save(reg, buyer, QDate(2026, 12, 17), 7);
    return o;
}

// The buyer BuyerOfOrder gives for the order as saved; Choose answers an ambiguous one.
inline QString buyerOf(TRegister& reg, TOrder& o, const TChooseBuyer& choose = {})
{
    const TOrderBuyer found = BuyerOfOrder(reg, o, choose);
    return found.Buyer ? found.Buyer->name + " " + found.Buyer->inn : QString("—");
}

inline void Run(TRegister& reg)
{
    const QString romashka = "ООО \"Ромашка\"";
    reg.AppendBuyer(company(romashka, "5009876546", "", "141400, Московская обл., г. Химки, ул. Ленина, 1"));
    reg.AppendBuyer(company(romashka, "7707083893", "784201001", "190000, Санкт-Петербург, Невский пр., 1",
                            "8 (812) 555-12-34"));
    reg.AppendBuyer(company("ООО Тепло", "3301234569", "330101001", "г. Владимир"));
    reg.AppendBuyer(company("ООО \"Тепло\"", "3301234569", "330101001", "г. Владимир"));

    // Namesakes are told apart in the list and found by INN, KPP, city or phone.
    TBuyerList list = reg.Buyers();
    ASSERT_EQ(list.Size(), 4);
    EXPECT_EQ(list.Label(0), romashka + " — ИНН 5009876546, Химки");
    EXPECT_EQ(list.Label(1), romashka + " — ИНН 7707083893, КПП 784201001, Санкт-Петербург");
    EXPECT_EQ(list.Label(2), "ООО Тепло");
    EXPECT_EQ(list.Filter("7707083893"), QVector<int>{1});
    EXPECT_EQ(list.Filter("784201001"), QVector<int>{1});
    EXPECT_EQ(list.Filter("химки"), QVector<int>{0});
    EXPECT_EQ(list.Filter("812 5551234"), QVector<int>{1});

    // An order made for the second namesake is his, on every paper made from it.
    TOrder second = order(reg, RefOf(list.At(1)), "A-1");
    EXPECT_EQ(buyerOf(reg, second), romashka + " 7707083893");
    TOrder reopened = OrderFromRows(reg.OrderRows(), second.Code, FormatWhole(second.Number));
    EXPECT_EQ(buyerOf(reg, reopened), romashka + " 7707083893");

    // An older order, by the name alone: asked once, then remembered in its rows.
    TOrder old = order(reg, TBuyerRef{romashka, QString(), QString()}, "A-2");
    int asked = 0;
    EXPECT_EQ(buyerOf(reg, old,
                      [&](const QString&, const QStringList& labels) {
                          ++asked;
                          EXPECT_EQ(labels.size(), 2);
                          return 1;
                      }),
              romashka + " 7707083893");
    TOrder oldAgain = OrderFromRows(reg.OrderRows(), old.Code, FormatWhole(old.Number));
    EXPECT_EQ(buyerOf(reg, oldAgain, [&](const QString&, const QStringList&) { return ++asked, -1; }),
              romashka + " 7707083893");
    EXPECT_EQ(asked, 1);

    // Corrected: the orders follow the buyer and the papers carry the new requisites.
    TCompany corrected = list.At(1);
    corrected.name = "ООО \"Ромашка-Нева\"";
    corrected.legal_address = "190000, г. Санкт-Петербург, Невский пр., 2";
    ChangeBuyer(reg, 2, list.Row(1), corrected);
    TOrder afterEdit = OrderFromRows(reg.OrderRows(), second.Code, FormatWhole(second.Number));
    EXPECT_EQ(afterEdit.BuyerName, corrected.name);
    EXPECT_EQ(BuyerOfOrder(reg, afterEdit, {}).Buyer->legal_address, corrected.legal_address);

    // A change made from a list read before that change is refused in words.
    try {
        ChangeBuyer(reg, 2, list.Row(1), list.At(1));
        ADD_FAILURE() << "a stale change went through";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("изменён")) << e.text().toStdString();
    }

    // A buyer with orders stays, said with how many; one without goes, the rows below move up.
    list = reg.Buyers();
    try {
        RemoveBuyer(reg, 2, list.Row(1));
        ADD_FAILURE() << "a buyer with orders was removed";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains("заказов: 2")) << e.text().toStdString();
    }
    RemoveBuyer(reg, 1, list.Row(0));
    list = reg.Buyers();
    ASSERT_EQ(list.Size(), 3);
    // What the filter looks in follows the change, though most of it came from the list before:
    // the corrected name is found, the old one and the removed buyer are not.
    EXPECT_EQ(list.Filter("нева"), QVector<int>{0});
    EXPECT_EQ(list.Filter("химки"), QVector<int>{});
    EXPECT_EQ(list.Filter("владимир"), (QVector<int>{1, 2}));
    EXPECT_EQ(list.At(0).name, corrected.name);
    EXPECT_EQ(list.Row(0).value(0), "1");  // the id follows the row
    EXPECT_EQ(list.Label(0), corrected.name);  // no namesake left

    // Two records of one company merged: the orders of the one dropped point at the one kept.
    TOrder dup = order(reg, RefOf(list.At(2)), "B-1");
    EXPECT_EQ(MergeBuyers(reg, 2, list.Row(1), 3, list.Row(2)), 1);
    list = reg.Buyers();
    ASSERT_EQ(list.Size(), 2);
    TOrder merged = OrderFromRows(reg.OrderRows(), dup.Code, FormatWhole(dup.Number));
    EXPECT_EQ(merged.BuyerName, "ООО Тепло");
    EXPECT_EQ(buyerOf(reg, merged), "ООО Тепло 3301234569");
}

}  // namespace buyer_scenario
