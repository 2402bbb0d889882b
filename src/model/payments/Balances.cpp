/*
 * Turns order summaries into invoices and sets payments against them, counting in whole kopecks.
 * The sums are gathered by order code once, when the balances are built, and later questions are
 * lookups there, so a payment made afterwards counts only after Add.
 */
#include "payments/Balances.h"

#include "platform/Formats.h"

QVector<TInvoice> InvoicesOf(const QVector<TOrderSummary>& orders, const TVatSettings& vat)
{
    QVector<TInvoice> invoices;
    invoices.reserve(orders.size());
    for (const TOrderSummary& o : orders) {
        TInvoice i;
        i.code = o.Code;
        i.number = o.Number;
        ParseDate(o.Date, i.date);
        i.buyer = o.Buyer;
        i.buyerInn = o.BuyerInn;
        i.buyerKpp = o.BuyerKpp;
        i.toPay = ReckonVat(o.LineSums, vat).ToPay;
        i.known = o.TotalKnown;
        invoices << i;
    }
    return invoices;
}

qint64 PaidBetween(const QVector<TPayment>& payments, const QDate& from, const QDate& to)
{
    qint64 paid = 0;
    for (const TPayment& p : payments)
        if (p.date >= from && p.date <= to)
            paid += p.sum;
    return paid;
}

TBalances::TBalances(const QVector<TPayment>& payments)
{
    // Parts without an order code are left out: they pay no invoice yet.
    for (const TPayment& p : payments)
        if (!p.orderCode.isEmpty())
            paid_[p.orderCode] += p.sum;
}

QString TBalances::StatusOf(const TInvoice& invoice) const
{
    const qint64 paid = Paid(invoice.code);
    if (paid <= 0)
        return QStringLiteral("не оплачен");
    // With 14850050 asked, 4850000 paid reads as partial, and 14950050 as 1 000,00 overpaid.
    if (paid < invoice.toPay)
        return QString("частично: %1 из %2").arg(KopecksMoney(paid), KopecksMoney(invoice.toPay));
    if (paid == invoice.toPay)
        return QStringLiteral("оплачен");
    return QString("переплата %1").arg(KopecksMoney(paid - invoice.toPay));
}
