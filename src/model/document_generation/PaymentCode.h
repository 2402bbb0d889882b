#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TCompany;

// What a bank's app reads from the invoice's QR code to pay it (ГОСТ Р 56042-2014, texts in
// UTF-8): the seller's name and accounts, the INN and KPP, the sum in kopecks and the purpose.
// Fields the seller lacks are left out; without a settlement account or a BIK there is no code,
// and Missing says why. A value longer than the format takes is shortened to its limit, and Notes
// say which; the fields' separator is one that no value holds.
struct TPaymentCode {
    QString Payload;
    QString Missing;
    QStringList Notes;
};
// VatSentence: how the order's VAT reads in the contract ("в том числе НДС…", or the words of a
// seller without VAT); it ends the purpose.
TPaymentCode MakePaymentCode(const TCompany& Seller, const QString& InvoiceCode, const QDate& Date, qint64 ToPayKopecks,
                             const QString& VatSentence);
