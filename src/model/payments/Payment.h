#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Money that came from a buyer, as the register keeps it. A bank document split over several
// invoices is kept as one part per invoice, and what it did not cover as a part of no invoice:
// the parts of one document share its identity (number, date, sum and the payer's account), by
// which a document is never recorded twice.
struct TPayment {
    enum class Source { Statement, Hand };

    QDate date;       // when the money came into the seller's account
    qint64 sum = 0;   // this part, in kopecks
    QString payer;
    QString payerInn;
    QString payerAccount;
    QString document;  // the bank document's number
    QDate documentDate;
    qint64 documentSum = 0;  // the whole document's, in kopecks
    QString purpose;
    QString orderCode;  // the invoice (the order's code) it pays; empty: not assigned yet
    Source source = Source::Statement;
    QDateTime recordedAt;
    int recordedBy = 0;  // the manager's number

    // The bank document's identity: the parts of one document share it.
    QString Identity() const;
    bool operator==(const TPayment& other) const;
};

// Where a row of the payments sheet keeps what (counted from 0), and each column's heading and,
// on a server, its name.
namespace payment_row {

enum Column {
    kDate = 0,
    kSum,
    kPayer,
    kPayerInn,
    kPayerAccount,
    kDocument,
    kDocumentDate,
    kDocumentSum,
    kPurpose,
    kOrderCode,
    kSource,
    kRecordedAt,
    kRecordedBy,
    kColumns
};
inline const char* const kNames[kColumns] = {"paid_on",      "amount",       "payer",     "payer_inn",
                                              "payer_account", "document",    "document_date",
                                              "document_sum", "purpose",      "order_code", "source",
                                              "recorded_at",  "recorded_by"};
// The headings of the sheet's first row.
const QStringList& Headings();
// The bank document's identity as a row keeps it.
QString IdentityOf(const QStringList& Cells);
// Puts rows of payments' parts among Rows as a register does: the rows of the document Removed
// and of the documents Put are of go, and Put takes the place of the first of them, or goes after
// the last. Applied twice it gives what applying it once gives. Gives where Put went.
qsizetype Put(QVector<QStringList>& Rows, const QVector<QStringList>& Put, const QString& Removed);

// The texts of a payment's row, in the forms the register keeps: dates dd.MM.yyyy, money with
// two decimals and a decimal comma, no grouping.
QStringList Cells(const TPayment& Payment);
// The payment a row keeps. Raises AppError naming the row (Row, counted from 1 below the headings)
// and the column when a cell does not read: it is never taken as 0 or as no date.
TPayment FromCells(const QStringList& Cells, int Row);
// Every row's payment, in order.
QVector<TPayment> FromRows(const QVector<QStringList>& Rows);

}  // namespace payment_row

// Kopecks as the register keeps money: "148500,50", "-3,00".
QString KopecksText(qint64 Kopecks);
// Kopecks as windows and papers show money: "148 500,50".
QString KopecksMoney(qint64 Kopecks);
