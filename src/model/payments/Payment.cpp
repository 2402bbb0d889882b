/*
 * Converts payments to and from the register's rows of text, and kopecks to text. Writing and
 * reading share the column numbers and the source's words, so a change on one side needs its match
 * on the other. Comparison, too, goes by the texts: equality by the whole row, a document's
 * identity by four of its cells.
 */
#include "payments/Payment.h"

#include "orders/Vat.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/RowsByIdentity.h"

#include <QSet>

#include <cstdlib>

namespace {

// Money in the form the register writes it ("-148500,50"; a point or one decimal too), read without
// the general reader, which costs twenty times as much: thousands of payments are read at a time.
bool plainKopecks(const QString& text, qint64& kopecks)
{
    qsizetype i = 0;
    const bool negative = text.startsWith('-');
    i += negative;
    qint64 whole = 0;
    const qsizetype digitsFrom = i;
    // Thirteen digits keep the result well inside qint64. A longer number stops here with digits
    // left over and fails the check of the end below.
    while (i < text.size() && text[i].isDigit() && i - digitsFrom < 13)
        whole = whole * 10 + text[i++].digitValue();
    if (i == digitsFrom)
        return false;
    qint64 cents = 0;
    if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
        const qsizetype from = ++i;
        while (i < text.size() && text[i].isDigit() && i - from < 2)
            cents = cents * 10 + text[i++].digitValue();
        if (i - from == 0)
            return false;
        // One decimal means tens of kopecks: "3,5" has cents 5, made 50, which gives 350.
        if (i - from == 1)
            cents *= 10;
    }
    // Anything left over, such as a grouping blank in "148 500,50", is not the plain form; the
    // caller then tries the general reader.
    if (i != text.size())
        return false;
    // For "-148500,50", whole is 148500 and cents 50, which gives -14850050.
    kopecks = (whole * 100 + cents) * (negative ? -1 : 1);
    return true;
}

const char* sourceText(TPayment::Source Source) { return Source == TPayment::Source::Hand ? "вручную" : "выписка"; }

}  // namespace

// The same texts as the row's (IdentityOf), made without the rest of the row: a statement's
// thousands of payments are compared by it.
QString TPayment::Identity() const
{
    return document + '|' + FormatShortDate(documentDate) + '|' + KopecksText(documentSum) + '|' + payerAccount;
}

// Compares what the rows would say, so a field without a column would not count, and recordedBy of
// 0 equals a negative one, both being written as an empty cell.
bool TPayment::operator==(const TPayment& o) const { return payment_row::Cells(*this) == payment_row::Cells(o); }

QString KopecksText(qint64 Kopecks)
{
    // The sign is written apart because the division would lose it: -50 / 100 is 0, yet the text
    // must be "-0,50". The remainder is padded to two digits, so 305 gives "3,05".
    const qint64 whole = std::llabs(Kopecks);
    return QString("%1%2,%3")
        .arg(Kopecks < 0 ? "-" : "")
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QChar('0'));
}

QString KopecksMoney(qint64 Kopecks) { return FormatMoney(static_cast<double>(Kopecks) / 100.0); }

namespace payment_row {

const QStringList& Headings()
{
    // In the order of Column: FromCells looks up a heading by column number to name the cell it
    // refuses.
    static const QStringList headings{"Поступила",   "Сумма",          "Плательщик",     "ИНН плательщика",
                                      "Счёт плательщика", "Документ №", "Дата документа", "Сумма документа",
                                      "Назначение платежа", "Счёт (код заказа)", "Внесена", "Когда внесена",
                                      "Менеджер"};
    return headings;
}

QString IdentityOf(const QStringList& c)
{
    // The cells, their order and the separator must stay as in TPayment::Identity, or a payment
    // would no longer match its own row.
    return c.value(kDocument) + '|' + c.value(kDocumentDate) + '|' + c.value(kDocumentSum) + '|' + c.value(kPayerAccount);
}

qsizetype Put(QVector<QStringList>& rows, const QVector<QStringList>& put, const QString& removed)
{
    return PutByIdentity(rows, put, removed, IdentityOf);
}

QStringList Cells(const TPayment& p)
{
    QStringList cells(kColumns);
    cells[kDate] = FormatShortDate(p.date);
    cells[kSum] = KopecksText(p.sum);
    cells[kPayer] = p.payer;
    cells[kPayerInn] = p.payerInn;
    cells[kPayerAccount] = p.payerAccount;
    cells[kDocument] = p.document;
    cells[kDocumentDate] = FormatShortDate(p.documentDate);
    cells[kDocumentSum] = KopecksText(p.documentSum);
    cells[kPurpose] = p.purpose;
    cells[kOrderCode] = p.orderCode;
    cells[kSource] = QString::fromUtf8(sourceText(p.source));
    cells[kRecordedAt] = FormatStamp(p.recordedAt);
    cells[kRecordedBy] = p.recordedBy > 0 ? FormatWhole(p.recordedBy) : QString();
    return cells;
}

// Reads cells through value(), which gives an empty string past the end, so a short row is treated
// as one with empty cells: refused for a missing payment date, accepted for a missing purpose.
TPayment FromCells(const QStringList& cells, int row)
{
    // Makes the error without throwing it; the caller throws.
    const auto unreadable = [&](Column c, const char* what) {
        return AppError(QString("Оплата в строке %1 листа оплат не читается: %2 «%3» (столбец «%4»). Исправьте "
                                "ячейку в базе данных.")
                            .arg(row)
                            .arg(QString::fromUtf8(what), cells.value(c), Headings().value(c)));
    };
    const auto date = [&](Column c, bool needed) {
        const QString text = cells.value(c).trimmed();
        QDate d;
        // An empty cell is an error only for a needed date, while a text that does not read is an
        // error for either kind.
        if (text.isEmpty() ? needed : !ParseDate(text, d))
            throw unreadable(c, "дата");
        return d;
    };
    const auto money = [&](Column c) {
        qint64 kopecks = 0;
        // The quick reader goes first, and what it declines is not yet an error: the general one
        // decides.
        if (plainKopecks(cells.value(c), kopecks))
            return kopecks;
        double value = 0;
        if (ParseMoney(cells.value(c), value) != TMoneyRead::Ok)
            throw unreadable(c, "сумма");
        return Kopecks(value);
    };
    TPayment p;
    p.date = date(kDate, true);
    p.sum = money(kSum);
    p.payer = cells.value(kPayer);
    p.payerInn = cells.value(kPayerInn);
    p.payerAccount = cells.value(kPayerAccount);
    p.document = cells.value(kDocument);
    p.documentDate = date(kDocumentDate, false);
    // A row without the document's sum is taken as a document of one part, whose sum is the part's
    // own.
    p.documentSum = cells.value(kDocumentSum).trimmed().isEmpty() ? p.sum : money(kDocumentSum);
    p.purpose = cells.value(kPurpose);
    p.orderCode = cells.value(kOrderCode).trimmed();
    // Every text other than the one for hand entry, an empty cell included, reads as a statement's
    // payment.
    p.source = cells.value(kSource) == QString::fromUtf8(sourceText(TPayment::Source::Hand)) ? TPayment::Source::Hand
                                                                                            : TPayment::Source::Statement;
    p.recordedAt = ParseStamp(cells.value(kRecordedAt));
    qint32 manager = 0;
    // An empty cell skips the parsing and leaves 0, the counterpart of Cells writing 0 as empty.
    if (!cells.value(kRecordedBy).trimmed().isEmpty() && !ParseWhole(cells.value(kRecordedBy), manager))
        throw unreadable(kRecordedBy, "номер менеджера");
    p.recordedBy = manager;
    return p;
}

QVector<TPayment> FromRows(const QVector<QStringList>& rows)
{
    QVector<TPayment> payments;
    payments.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        payments << FromCells(rows[i], int(i) + 1);
    return payments;
}

}  // namespace payment_row
