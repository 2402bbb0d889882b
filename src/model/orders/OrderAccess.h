#pragma once

#include "register/Register.h"

#include <QString>
#include <QStringList>

class TOrder;

// Who may change a saved order, and what became of it before: for the order window.
namespace order_access {

// Why the manager may not change Order (empty when he may): where managers have accounts of their
// own, another manager's order is his alone unless the account is senior.
QString ReadOnlyReason(const TRegister::TAccount& Account, const TOrder& Order);

// The order's trace in lines, the latest first: "18.12.2026 14:05 — менеджер 2 (ivanov): сохранён;
// до этого строк: 2, сумма 13 504,50".
QStringList HistoryLines(const QVector<TRegister::THistoryEntry>& Entries);

}  // namespace order_access
