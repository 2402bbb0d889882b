#pragma once

#include <QDate>
#include <QString>

class TCompany;

// What a bank's app reads from the invoice's QR code to pay it (ГОСТ Р 56042-2014, texts in
// UTF-8): the seller's name and accounts, the INN and KPP, the sum in kopecks and the purpose.
// Fields the seller lacks are left out; without a settlement account or a BIK there is no code,
// and Missing says why.
struct TPaymentCode {
    QString Payload;
    QString Missing;
};
TPaymentCode MakePaymentCode(const TCompany& Seller, const QString& InvoiceCode, const QDate& Date, qint64 ToPayKopecks,
                             const QString& VatSentence);
