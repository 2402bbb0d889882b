/*
 * Decides whether an account may change an order and turns the register's history entries into
 * text for the manager. Both functions work only from their arguments and return text, keeping no
 * state between calls; an empty reason means the order may be changed.
 */
#include "orders/OrderAccess.h"

#include "orders/uOrder.h"
#include "platform/Formats.h"
#include "register/OrderRow.h"
#include "register/OrderSummary.h"

namespace order_access {

QString ReadOnlyReason(const TRegister::TAccount& Account, const TOrder& Order)
{
    // An order without a code has not been saved yet, so it has no owner to protect.
    if (!Account.perManager || Account.senior || Order.Code.isEmpty())
        return QString();
    // A negative owner means no manager; such an order does not match the account's own number and
    // is refused too, with its own wording.
    const int owner = order_row::ManagerOf(Order.Code, QString::number(Order.Number));
    if (owner == Account.number)
        return QString();
    return QString("Заказ № %1 — заказ %2: он открыт только для чтения, менять его может только он сам или старший "
                   "менеджер.")
        .arg(Order.Code, owner < 0 ? QString("без менеджера") : QString("менеджера %1").arg(owner));
}

QStringList HistoryLines(const QVector<TRegister::THistoryEntry>& Entries)
{
    QStringList lines;
    for (const TRegister::THistoryEntry& e : Entries) {
        QString who = e.manager.isEmpty() ? QString("учётная запись «%1»").arg(e.account)
                                          : QString("менеджер %1 («%2»)").arg(e.manager, e.account);
        QString what;
        // Tested first, since an in-place change also has rows before it and would otherwise read
        // as a new save.
        if (e.inPlace) {
            what = QString("исправлен покупатель (был «%1»)").arg(e.before.value(0).value(order_row::kBuyer));
        } else if (e.before.isEmpty()) {
            what = QString("сохранён впервые, строк: %1").arg(e.linesAfter);
        } else {
            // Rows from before are summed into one order's count and total; with 2 earlier lines
            // and linesAfter 0 the text says deleted, previously 2 lines.
            const TOrderSummary was = SummarizeOrders(e.before).value(0);
            what = QString("%1; до этого строк: %2, сумма %3")
                       .arg(e.linesAfter == 0 ? QString("удалён") : QString("сохранён заново, строк: %1").arg(e.linesAfter))
                       .arg(was.Lines)
                       .arg(FormatMoney(was.Total));
        }
        lines << QString("%1 — %2: %3").arg(e.at.toString("dd.MM.yyyy HH:mm"), who, what);
    }
    return lines;
}

}  // namespace order_access
