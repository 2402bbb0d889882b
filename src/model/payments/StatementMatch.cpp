/*
 * Turns a bank statement into a plan of which invoices its documents pay, and the plan into
 * payments to record. Match sorts out outgoing and already recorded documents, then splits each
 * remaining one by the invoices named in its purpose or, when that finds none, by an equal unpaid
 * sum. Running balances are shared by all documents of one statement, so their order affects the
 * result. Assign lets a manager override one item before ToRecord makes the payments, and Summary
 * counts the outcome afterwards.
 */
#include "payments/StatementMatch.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/uCompany.h"

#include <QRegularExpression>
#include <QSet>

namespace statement_match {

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be visible in this unit only.
const QString kByPurpose = QStringLiteral("номер в назначении");
const QString kBySum = QStringLiteral("сумма совпала");
const QString kByHand = QStringLiteral("выбран вручную");

namespace {

// Both the identity check and the recording build the payment here, so a document gets its
// identity from the same fields each time.
TPayment paymentOf(const bank_statement::TDocument& d)
{
    TPayment p;
    // The day the money was received counts as the payment's date; the document's own date stands
    // in when there is none.
    p.date = d.received.isValid() ? d.received : d.date;
    p.sum = d.sum;
    p.payer = d.payer;
    p.payerInn = d.payerInn;
    p.payerAccount = d.payerAccount;
    p.document = d.number;
    p.documentDate = d.date;
    p.documentSum = d.sum;
    p.purpose = d.purpose;
    return p;
}

QString codesText(const QVector<const TInvoice*>& invoices)
{
    QStringList codes;
    for (const TInvoice* i : invoices)
        codes << "№ " + i->code;
    return codes.join(", ");
}

// The invoices of one payer: those that name the payer's INN, and those saved before orders kept
// an INN under the name of a buyer with it.
class TPayerInvoices {
public:
    // Keeps pointers into the book's invoices, so the book must outlive this index and its invoice
    // list must not change meanwhile.
    explicit TPayerInvoices(const TBook& book)
    {
        for (const TInvoice& i : book.invoices) {
            if (!i.buyerInn.isEmpty())
                byInn_[i.buyerInn] << &i;
            else
                byName_[i.buyer] << &i;
        }
    }
    QVector<const TInvoice*> Of(const QString& inn, const QStringList& names) const
    {
        QVector<const TInvoice*> found = byInn_.value(inn);
        // The set drops repeated names. Two buyer rows with one name would otherwise bring in the
        // same invoice twice, and a single equal sum would look ambiguous.
        for (const QString& name : QSet<QString>(names.begin(), names.end()))
            found += byName_.value(name);
        return found;
    }

private:
    QHash<QString, QVector<const TInvoice*>> byInn_;
    QHash<QString, QVector<const TInvoice*>> byName_;
};

// The payment split over the invoices its purpose names, each up to what it still owes.
void assignNamed(TItem& item, const QVector<const TInvoice*>& named, TBalances& balances)
{
    // The money is handed out in the order the invoices are named. A payment of 1000 for invoices
    // owing 600 and 700 becomes parts of 600 and 400 with nothing left; the second still owes 300.
    qint64 left = item.document.sum;
    QStringList paidAlready;
    for (const TInvoice* invoice : named) {
        const qint64 share = std::min(left, balances.Owed(*invoice));
        if (share <= 0) {
            // With no money left a zero share says nothing about the invoice, so it is reported as
            // paid only while some remains.
            if (left > 0)
                paidAlready << "№ " + invoice->code;
            continue;
        }
        item.parts << TPart{invoice->code, share, kByPurpose};
        // Booked at once, so that a later document of the same statement sees what this one has
        // already covered.
        balances.Add(invoice->code, share);
        left -= share;
    }
    item.rest = left;
    if (left > 0)
        item.note = paidAlready.isEmpty() ? QString("больше, чем осталось оплатить по названным счетам: %1 не разнесено")
                                                .arg(KopecksMoney(left))
                                          : QString("счёт %1 уже оплачен: %2 не разнесено")
                                                .arg(paidAlready.join(", "), KopecksMoney(left));
}

}  // namespace

QMultiHash<QString, QString> BuyersByInn(const QVector<QStringList>& rows)
{
    const int inn = TCompany::RegisterIndexOf(&TCompany::inn);
    const int name = TCompany::RegisterIndexOf(&TCompany::name);
    QMultiHash<QString, QString> byInn;
    // A row too short for the INN column yields an empty text and is skipped like a buyer without
    // an INN. The name is kept untrimmed, since invoices are looked up by exactly that text.
    for (const QStringList& row : rows)
        if (!row.value(inn).trimmed().isEmpty())
            byInn.insert(row.value(inn).trimmed(), row.value(name));
    return byInn;
}

QStringList NamedInvoices(const QString& purpose)
{
    // The letter checks on both sides keep the word from matching inside a longer one, such as
    // "расчёт" or "счётчик".
    static const QRegularExpression keyword(
        QStringLiteral("(?<![а-яёa-z])(?:сч[её]т(?:у|а|ам|ов|ами)?|сч\\.?|с/ф)(?![а-яёa-z])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // A date after the number is consumed with it, so the list can go on behind it: "сч. 11 от
    // 17.12.2026, 12" gives 11 and 12, and the date's digits are not taken for invoices.
    static const QRegularExpression number(
        QStringLiteral("\\s*(?:№+|N|No\\.?)?\\s*(\\d+)(?:\\s*от\\s*\\d{1,2}\\.\\d{1,2}\\.\\d{2,4}(?:\\s*г(?:ода|\\.)?)?)?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression separator(QStringLiteral("\\s*(?:,|;|\\s+и(?=\\s))"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QStringList named;
    for (QRegularExpressionMatchIterator it = keyword.globalMatch(purpose); it.hasNext();) {
        qsizetype at = it.next().capturedEnd();
        for (;;) {
            // Anchored at the current position, so the list ends at the first thing that is not a
            // number. In "счетам №№ 11, 12 и 13, НДС 20" the text after the last comma stops it,
            // and 20 is not taken.
            const QRegularExpressionMatch n =
                number.match(purpose, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!n.hasMatch())
                break;
            if (!named.contains(n.captured(1)))
                named << n.captured(1);
            at = n.capturedEnd();
            const QRegularExpressionMatch s =
                separator.match(purpose, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!s.hasMatch())
                break;
            at = s.capturedEnd();
        }
    }
    return named;
}

TPlan Match(const bank_statement::TStatement& statement, const QString& ownAccount, const TBook& book)
{
    const QString own = ownAccount.trimmed();
    if (own.isEmpty())
        throw AppError("В реквизитах продавца не указан расчётный счёт, и выписку не с чем сверить. Укажите его в "
                       "настройках: «Реквизиты компании».");
    // A statement that lists no accounts passes; its documents are still checked one by one by
    // recipient account.
    if (!statement.accounts.isEmpty() && !statement.accounts.contains(own))
        throw AppError(QString("Выписка по счёту %1, а расчётный счёт продавца в реквизитах — %2. Загрузите выписку "
                               "своего счёта или исправьте реквизиты.")
                           .arg(statement.accounts.join(", "), own));
    TPlan plan;
    plan.account = own;
    QSet<QString> known;
    for (const TPayment& p : book.recorded)
        known.insert(p.Identity());
    // Starts from the payments recorded before and takes in each part this plan assigns.
    TBalances balances(book.recorded);
    const TPayerInvoices payerInvoices(book);
    for (const bank_statement::TDocument& d : statement.documents) {
        TItem item;
        item.document = d;
        item.rest = d.sum;
        // Tested before the identity, so a document not paid into this account is skipped even if
        // it is in the register.
        if (d.recipientAccount.trimmed() != own) {
            item.state = TItem::State::Outgoing;
            plan.items << item;
            continue;
        }
        const QString identity = paymentOf(d).Identity();
        if (known.contains(identity)) {
            item.state = TItem::State::Recorded;
            plan.items << item;
            continue;
        }
        known.insert(identity);  // twice in one file is one payment
        item.buyers = d.payerInn.isEmpty() ? QStringList() : book.buyersByInn.values(d.payerInn);
        // The item stays New: the payment is still recorded, with its whole sum unassigned.
        if (item.buyers.isEmpty()) {
            item.note = d.payerInn.isEmpty() ? QStringLiteral("у плательщика нет ИНН: счёт не найден")
                                             : QString("плательщик с ИНН %1 не найден среди покупателей").arg(d.payerInn);
            plan.items << item;
            continue;
        }
        const QVector<const TInvoice*> invoices = payerInvoices.Of(d.payerInn, item.buyers);
        QVector<const TInvoice*> named;
        for (const QString& n : NamedInvoices(d.purpose)) {
            const TInvoice* found = nullptr;
            for (const TInvoice* i : invoices)
                if (i->code == n)
                    found = i;
            if (!found) {
                // An invoice named by its order's number alone, when only one of the buyer's has it.
                QVector<const TInvoice*> byNumber;
                for (const TInvoice* i : invoices)
                    if (i->number == n)
                        byNumber << i;
                // Several invoices with this number leave the choice open, and none is taken.
                if (byNumber.size() == 1)
                    found = byNumber.front();
            }
            // One invoice may be named both by code and by number. Listed twice, it would come up
            // the second time as already paid.
            if (found && !named.contains(found))
                named << found;
        }
        // Numbers that fit none of this buyer's invoices leave the list empty, and the sum is
        // tried instead.
        if (!named.isEmpty()) {
            assignNamed(item, named, balances);
        } else {
            QVector<const TInvoice*> equal;
            // The check above zero keeps paid invoices from matching a document with a zero sum.
            for (const TInvoice* i : invoices)
                if (balances.Owed(*i) > 0 && balances.Owed(*i) == d.sum)
                    equal << i;
            if (equal.size() == 1) {
                item.parts << TPart{equal.front()->code, d.sum, kBySum};
                balances.Add(equal.front()->code, d.sum);
                item.rest = 0;
            } else if (equal.size() > 1) {
                item.note = QString("сумма совпала с несколькими неоплаченными счетами (%1): выберите счёт")
                                .arg(codesText(equal));
            } else {
                item.note = QStringLiteral("счёт не найден: в назначении нет номера счёта, и сумма не совпала ни с одним "
                                           "неоплаченным счётом");
            }
        }
        plan.items << item;
    }
    return plan;
}

void Assign(TItem& item, const QString& code)
{
    // Earlier parts go first, so choosing again replaces the previous choice instead of adding to
    // it.
    item.parts.clear();
    item.note.clear();
    item.rest = item.document.sum;
    if (code.isEmpty()) {
        item.note = QStringLiteral("не разнесена");
        return;
    }
    item.parts << TPart{code, item.document.sum, kByHand};
    item.rest = 0;
}

QVector<TPayment> ToRecord(const TPlan& plan, const QDateTime& at, int manager)
{
    QVector<TPayment> payments;
    for (const TItem& item : plan.items) {
        if (item.state != TItem::State::New)
            continue;
        // One payment object is reused for all parts: only sum and code change, while documentSum
        // stays the whole document's. A document of 1000 with a part of 600 gives records of 600
        // and 400, both with documentSum 1000.
        TPayment p = paymentOf(item.document);
        p.source = TPayment::Source::Statement;
        p.recordedAt = at;
        p.recordedBy = manager;
        for (const TPart& part : item.parts) {
            p.sum = part.sum;
            p.orderCode = part.code;
            payments << p;
        }
        // A document without parts leaves a record even when its rest is zero, so it is known when
        // the statement is loaded again.
        if (item.rest > 0 || item.parts.isEmpty()) {
            p.sum = item.rest;
            // The object still carries the last part's code, which must not reach the unassigned
            // rest.
            p.orderCode.clear();
            payments << p;
        }
    }
    return payments;
}

QString IdentityOf(const TItem& item) { return paymentOf(item.document).Identity(); }

QString Summary(const TPlan& plan, const QSet<QString>& taken)
{
    int recorded = 0, unassigned = 0, already = 0, skipped = 0;
    qint64 total = 0;
    for (const TItem& item : plan.items) {
        switch (item.state) {
        case TItem::State::New:
            // The plan alone cannot tell what was recorded, so the identities taken decide. A
            // document with a rest counts both as recorded and as unassigned, and the total
            // includes its whole sum.
            if (!taken.contains(IdentityOf(item))) {
                ++already;
                break;
            }
            ++recorded;
            total += item.document.sum;
            if (item.rest > 0)
                ++unassigned;
            break;
        case TItem::State::Recorded:
            ++already;
            break;
        case TItem::State::Outgoing:
            ++skipped;
            break;
        }
    }
    QString text = QString("проведено %1 на %2 руб., не разнесено %3, уже были %4")
                       .arg(recorded)
                       .arg(KopecksMoney(total))
                       .arg(unassigned)
                       .arg(already);
    if (skipped > 0)
        text += QString("; списания и чужие документы не учтены: %1").arg(skipped);
    return text;
}

}  // namespace statement_match
