/*
 * Gathers invoices and payments into one entry per buyer and sorts the entries by debt. Invoices
 * go first, because a payment assigned to one is credited to that invoice's buyer, whoever paid
 * it.
 */
#include "payments/Debts.h"

#include <QHash>

#include <algorithm>

QVector<TDebt> DebtsOf(const QVector<TInvoice>& invoices, const QVector<TPayment>& payments, const QDate& today)
{
    QVector<TDebt> debts;
    QHash<QString, int> at;  // the buyer's key, his entry
    // Finds or adds a buyer's entry. The prefixes keep a name made of digits apart from an equal
    // INN. The reference lasts until the next call, which may grow the vector.
    const auto entry = [&](const QString& inn, const QString& name) -> TDebt& {
        const QString key = inn.isEmpty() ? "name:" + name : "inn:" + inn;
        auto found = at.constFind(key);
        if (found == at.constEnd()) {
            found = at.insert(key, int(debts.size()));
            debts.push_back(TDebt{name, inn});
        }
        return debts[*found];
    };
    const TBalances balances(payments);
    QHash<QString, int> owner;  // an invoice's code, its buyer's entry
    for (const TInvoice& i : invoices) {
        TDebt& d = entry(i.buyerInn, i.buyer);
        d.invoiced += i.toPay;
        // Keeps a position, not a pointer, since the vector may move as it grows.
        owner.insert(i.code, int(&d - debts.data()));
        if (balances.Owed(i) <= 0)
            continue;
        ++d.unpaidInvoices;
        if (i.date.isValid() && (!d.oldestDate.isValid() || i.date < d.oldestDate)) {
            d.oldestDate = i.date;
            d.oldestCode = i.code;
            d.oldestAge = int(i.date.daysTo(today));
        }
    }
    for (const TPayment& p : payments) {
        // Assigned, it is his whose invoice it pays; else his whose INN paid it.
        const auto invoice = owner.constFind(p.orderCode);
        if (!p.orderCode.isEmpty() && invoice != owner.constEnd())
            debts[*invoice].paid += p.sum;
        else
            entry(p.payerInn, p.payer).paid += p.sum;
    }
    // Stable, so buyers owing the same stay in the order they were first met.
    std::stable_sort(debts.begin(), debts.end(), [](const TDebt& a, const TDebt& b) { return a.Owed() > b.Owed(); });
    return debts;
}

QString OwedText(qint64 owed)
{
    if (owed == 0)
        return QStringLiteral("—");
    return owed > 0 ? KopecksMoney(owed) : QString("переплата %1").arg(KopecksMoney(-owed));
}
