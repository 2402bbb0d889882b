/*
 * Reshapes payment parts in memory for a manager's edits and hands back the changed copies,
 * storing nothing itself. PartsOf picks out one document's parts, Assign and WithDocument change
 * such a list, and Refusal words the first failed check of a typed payment.
 */
#include "payments/PaymentEdit.h"

#include "platform/AppError.h"

namespace payment_edit {

QVector<TPayment> PartsOf(const QVector<TPayment>& all, const QString& identity)
{
    QVector<TPayment> parts;
    for (const TPayment& p : all)
        if (p.Identity() == identity)
            parts << p;
    return parts;
}

QVector<TPayment> Assign(QVector<TPayment> parts, int part, const QString& code, qint64 sum)
{
    if (sum <= 0)
        throw AppError("Укажите сумму больше нуля.");
    // The index must lie within the list: it is not checked here.
    TPayment& from = parts[part];
    if (sum >= from.sum) {
        from.orderCode = code;
        return parts;
    }
    TPayment assigned = from;
    assigned.sum = sum;
    assigned.orderCode = code;
    // Subtract before inserting: the insert may move the elements and leave this reference
    // dangling. 300 out of 1000 gives a part of 300 at this index and the remaining 700 right
    // after it.
    from.sum -= sum;
    parts.insert(part, assigned);
    return parts;
}

TPayment ByHand(TPayment p, const QDateTime& at, int manager)
{
    p.source = TPayment::Source::Hand;
    p.recordedAt = at;
    p.recordedBy = manager;
    p.documentSum = p.sum;
    // The milliseconds keep apart two payments recorded within one second.
    if (p.document.trimmed().isEmpty())
        p.document = "б/н " + at.toString("ddMMyyyy-hhmmsszzz");
    if (!p.documentDate.isValid())
        p.documentDate = p.date;
    return p;
}

QVector<TPayment> WithDocument(QVector<TPayment> parts, const TPayment& edited)
{
    for (TPayment& p : parts) {
        p.date = edited.date;
        p.payer = edited.payer;
        p.payerInn = edited.payerInn;
        p.payerAccount = edited.payerAccount;
        p.document = edited.document;
        p.documentDate = edited.documentDate;
        p.purpose = edited.purpose;
    }
    return parts;
}

QString Refusal(const TPayment& p)
{
    if (!p.date.isValid())
        return QStringLiteral("Укажите дату поступления.");
    if (p.sum <= 0)
        return QStringLiteral("Укажите сумму оплаты больше нуля.");
    if (p.payer.trimmed().isEmpty())
        return QStringLiteral("Укажите плательщика.");
    return QString();
}

}  // namespace payment_edit
