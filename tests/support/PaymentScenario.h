#pragma once

// The same payments on either engine: recorded once however often the statement comes, a
// document split over invoices kept together, changed in its place, a stale change refused, a
// removal, and an action taken back leaving nothing.

#include "payments/Payment.h"
#include "platform/AppError.h"
#include "register/Register.h"

#include <gtest/gtest.h>

namespace payment_scenario {

// A part of document Number of 1 000,00 from one payer's account.
inline TPayment part(const QString& number, qint64 sum, const QString& code, qint64 documentSum = 100000)
{
    TPayment p;
    p.date = QDate(2026, 12, 16);
    p.sum = sum;
    p.payer = "ООО \"Ромашка\"";
    p.payerInn = "7707083893";
    p.payerAccount = "40702810100000000777";
    p.document = number;
    p.documentDate = QDate(2026, 12, 15);
    p.documentSum = documentSum;
    p.purpose = "Оплата по счёту № " + code;
    p.orderCode = code;
    p.recordedAt = QDateTime(QDate(2026, 12, 17), QTime(9, 30, 15));
    p.recordedBy = 7;
    return p;
}

inline void Run(TRegister& reg)
{
    using P = QVector<TPayment>;
    ASSERT_TRUE(reg.Payments().isEmpty());
    const P a{part("1", 60000, "1171242"), part("1", 40000, QString())};  // split: the rest unassigned
    const P b{part("2", 100000, "1181243")};
    EXPECT_EQ(reg.RecordPayments(a + b), a + b);
    EXPECT_EQ(reg.Payments(), a + b);

    // The same statement again, with one new document: only that one is recorded.
    const P c{part("3", 100000, "1181244")};
    EXPECT_EQ(reg.RecordPayments(b + a + c), c);
    EXPECT_EQ(reg.Payments(), a + b + c);

    // Assigned anew, a document keeps its place; a second manager's change from what was there
    // before is refused, and told what stands now.
    P assigned = b;
    assigned[0].orderCode = "1181245";
    reg.ChangePayment(b, assigned);
    EXPECT_EQ(reg.Payments(), a + assigned + c);
    P mine = b;
    mine[0].orderCode = "1181246";
    try {
        reg.ChangePayment(b, mine);
        ADD_FAILURE() << "a stale change went through";
    } catch (const PaymentChangedError& e) {
        EXPECT_EQ(e.now, assigned);
        EXPECT_TRUE(e.text().contains("изменил или удалил другой менеджер")) << e.text().toStdString();
    }
    // A document's number corrected to one the register holds is refused; corrected to a new one,
    // the payment stays where it stood.
    P renumbered = c;
    renumbered[0].document = "1";
    EXPECT_THROW(reg.ChangePayment(c, renumbered), AppError);
    renumbered[0].document = "4";
    reg.ChangePayment(c, renumbered);
    EXPECT_EQ(reg.Payments(), a + assigned + renumbered);

    reg.ChangePayment(a, {});
    EXPECT_EQ(reg.Payments(), assigned + renumbered);

    // Taken back with the action it was part of.
    {
        TRegisterAction action(reg);
        reg.RecordPayments({part("5", 100000, QString())});
        EXPECT_EQ(reg.Payments().size(), 3);
    }
    EXPECT_EQ(reg.Payments(), assigned + renumbered);
}

}  // namespace payment_scenario
