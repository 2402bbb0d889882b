/*
 * Works out what one buyer and the seller owe each other over a period. InvoicesOfBuyer narrows
 * the invoices to the buyer's; Reconcile takes that list, finds the payments that belong to it,
 * and books both into an opening balance, turnovers and dated rows. ClosingSentence then puts the
 * resulting balance into words.
 */
#include "payments/Reconciliation.h"

#include "platform/AmountInWords.h"
#include "platform/Formats.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QVector<TInvoice> InvoicesOfBuyer(const QVector<TInvoice>& all, const QString& inn, const QString& name)
{
    QVector<TInvoice> his;
    // Without an INN only invoices that also lack one are compared by name, so a namesake with an
    // INN stays out.
    for (const TInvoice& i : all)
        if (inn.isEmpty() ? i.buyerInn.isEmpty() && i.buyer == name : i.buyerInn == inn)
            his << i;
    return his;
}

TReconciliation Reconcile(const QVector<TInvoice>& invoices, const QVector<TPayment>& payments, const QString& inn,
                          const QDate& from, const QDate& to)
{
    TReconciliation r;
    r.from = from;
    r.to = to;
    // Codes of all the given invoices, whatever their date: a payment within the period may settle
    // an earlier invoice.
    QSet<QString> codes;
    for (const TInvoice& i : invoices)
        codes.insert(i.code);
    // Invoices before payments of the same day: a payment of a day's invoice follows it.
    QVector<std::pair<int, TReconciliation::Row>> entries;
    // Entries before the period go only into the opening balance, those after it are dropped, and
    // both end days count as inside. An invoice of 1000 before the period and a payment of 400 in
    // it give opening 1000, credit 400 and closing 600.
    const auto book = [&](const QDate& date, TReconciliation::Row row, int kind) {
        if (date < from) {
            r.opening += row.debit - row.credit;
        } else if (date <= to) {
            r.debit += row.debit;
            r.credit += row.credit;
            row.date = date;
            entries.push_back({kind, row});
        }
    };
    for (const TInvoice& i : invoices)
        book(i.date, {i.date, QString("Счёт № %1 от %2").arg(i.code, FormatShortDate(i.date)), i.toPay, 0}, 0);
    // A bank document's parts of this buyer's make one row.
    QHash<QString, int> documentRow;
    QVector<TPayment> documents;
    for (const TPayment& p : payments) {
        // An assigned payment follows its invoice, whoever paid it; the payer's INN decides only
        // for an unassigned one.
        const bool his = p.orderCode.isEmpty() ? !inn.isEmpty() && p.payerInn == inn : codes.contains(p.orderCode);
        if (!his)
            continue;
        const auto found = documentRow.constFind(p.Identity());
        if (found != documentRow.constEnd()) {
            // Only this buyer's parts are added, so the row may be less than the whole document's
            // sum.
            documents[*found].sum += p.sum;
            continue;
        }
        documentRow.insert(p.Identity(), int(documents.size()));
        documents << p;
    }
    for (const TPayment& p : documents) {
        const QString what = p.document.isEmpty() ? QStringLiteral("Оплата")
                                                  : QString("Оплата (п/п № %1 от %2)").arg(p.document, FormatShortDate(p.documentDate));
        book(p.date, {p.date, what, 0, p.sum}, 1);
    }
    // Stable, so entries of one day and kind keep the order they were given in.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.second.date != b.second.date ? a.second.date < b.second.date : a.first < b.first;
    });
    for (const auto& [kind, row] : entries)
        r.rows << row;
    return r;
}

QString ClosingSentence(const TReconciliation& r, const QString& seller, const QString& buyer)
{
    const qint64 closing = r.Closing();
    if (closing == 0)
        return QString("На %1 задолженности нет.").arg(FormatShortDate(r.to));
    const qint64 sum = closing > 0 ? closing : -closing;
    return QString("На %1 задолженность в пользу %2 составляет %3 руб. (%4).")
        .arg(FormatShortDate(r.to), closing > 0 ? seller : buyer, KopecksMoney(sum),
             AmountInWords(double(sum) / 100));
}
