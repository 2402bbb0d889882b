#pragma once

#include "payments/Payment.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// What the manager does to recorded payments by hand, as parts to put in place of a document's.
namespace payment_edit {

// The parts of the document with this identity, in the register's order.
QVector<TPayment> PartsOf(const QVector<TPayment>& All, const QString& Identity);

// Sum of part Part of Parts goes to the invoice Code (the whole part when Sum is at least its sum);
// what is left of it stays where it was. Raises AppError when Sum is not above 0.
QVector<TPayment> Assign(QVector<TPayment> Parts, int Part, const QString& Code, qint64 Sum);

// A payment typed in by hand: one part, its document's sum its own; a document without a number
// gets one made of the moment it is recorded, so that two of them are never taken for one.
TPayment ByHand(TPayment Payment, const QDateTime& At, int Manager);

// The document's fields (date, payer, number, purpose) as Edited has them, on every part.
QVector<TPayment> WithDocument(QVector<TPayment> Parts, const TPayment& Edited);

// Why a payment typed in cannot be recorded, in words; empty when it can.
QString Refusal(const TPayment& Payment);

}  // namespace payment_edit
