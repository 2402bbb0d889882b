#pragma once

#include "session/PaymentWork.h"

#include <QString>
#include <QVector>

#include <optional>

class QWidget;

// Asks the manager which of the payer's invoices a payment goes to: the code chosen, empty for
// none, nothing when he cancelled.
std::optional<QString> ChooseInvoice(QWidget* Parent, const QString& Title, const QString& Label,
                                     const QVector<payment_work::TChoice>& Choices);
