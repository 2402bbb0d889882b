/*
 * Corrects, merges and removes buyers in the register while keeping the order rows that name them
 * in step, and settles which buyer an order was saved for. The three changes take one path: open
 * an action, find the buyer's row by its contents, gather the orders naming it, then refuse, or
 * repoint orders and rewrite the row, and commit. The refusals raised here come before the first
 * write. Register rows count from 1 and list indexes from 0, hence the conversions by one.
 */
#include "register/BuyerChanges.h"

#include "orders/uOrder.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/OrderRow.h"
#include "register/Register.h"

#include <QSet>

#include <algorithm>

QString NamedOrders(const QVector<TOrderKey>& Orders)
{
    // With 7 orders the text holds the first five codes and "и ещё 2"; with exactly five nothing
    // is added.
    constexpr int kShown = 5;
    QStringList codes;
    for (int i = 0; i < Orders.size() && i < kShown; ++i)
        codes << Orders[i].first;
    QString text = "№ " + codes.join(", ");
    if (Orders.size() > kShown)
        text += QString(" и ещё %1").arg(Orders.size() - kShown);
    return text;
}

TBuyerOrders OrdersOfBuyer(const TBuyerList& Buyers, const QVector<QStringList>& OrderRows, int Index)
{
    TBuyerOrders found;
    QSet<TOrderKey> seen;
    for (const QStringList& row : OrderRows) {
        const TOrderKey key{row.value(order_row::kCode), row.value(order_row::kNumber)};
        // An order has one row per line, so the first row met with a code and number decides for
        // the whole order. The key is marked before its buyer is looked up, so the later rows are
        // not consulted even when the first one matches nobody.
        if (key.first.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        const TBuyerRef ref = OrderBuyerOf(row);
        const TBuyerList::Match match = Buyers.Find(ref);
        // Own and OwnRefs grow together, as do Shared and SharedWith: callers pair them by
        // position. An order that names another buyer, or none, goes into neither.
        if (match.Index == Index) {
            found.Own << key;
            found.OwnRefs << ref;
        } else if (match.Ambiguous() && match.Candidates.contains(Index)) {
            found.Shared << key;
            found.SharedWith << match.Candidates;
        }
    }
    return found;
}

namespace {

bool sameRequisites(const QStringList& a, const QStringList& b)
{
    // The id is the row's number: a buyer that moved up a row is still the one that was read.
    return a.mid(1) == b.mid(1);
}

// Where the buyer read as Before stands now: at Row, or where the removal of a buyer above moved
// it. Raises AppError when it is in neither place: changed or removed since it was read.
qint32 locate(const QVector<QStringList>& rows, qint32 row, const QStringList& before)
{
    // The range check covers a list that got shorter since Row was read. Row is tried before the
    // search because, of two rows alike in all but the id, the search would give the upper one.
    if (row >= 1 && row <= rows.size() && sameRequisites(rows[row - 1], before))
        return row;
    for (qint32 i = 0; i < rows.size(); ++i)
        if (sameRequisites(rows[i], before))
            return i + 1;
    throw AppError(QString("Покупатель «%1» изменён или удалён в базе данных после того, как список был прочитан "
                           "(другим менеджером или в другом окне). Ничего не изменено: откройте список покупателей "
                           "заново и повторите.")
                       .arg(before.value(1)));
}

// Points the orders at Buyer, leaving those that already name it as they are.
void point(TRegister& reg, const QVector<TOrderKey>& orders, const QVector<TBuyerRef>& refs, const TBuyerRef& buyer)
{
    // refs runs parallel to orders; an order without a ref counts as not naming the buyer yet and
    // is moved.
    QVector<TOrderKey> moving;
    for (qsizetype i = 0; i < orders.size(); ++i)
        if (i >= refs.size() || !(refs[i] == buyer))
            moving << orders[i];
    if (!moving.isEmpty())
        reg.PointOrders(moving, buyer);
}

}  // namespace

void ChangeBuyer(TRegister& Register, qint32 Row, const QStringList& Before, const TCompany& After)
{
    if (After.name.isEmpty())
        throw AppError("У покупателя должно быть имя: без него список покупателей обрывается на нём.");
    TRegisterAction action(Register);
    const QVector<QStringList> rows = Register.BuyerRows();
    const qint32 at = locate(rows, Row, Before);
    const TBuyerList buyers = Register.Buyers();  // made from the same rows, read once
    // Gathered before the row is rewritten, since the orders still carry the old name, INN and
    // KPP. Only Own is repointed below; orders in Shared keep their bare name, as they may mean
    // another buyer.
    const TBuyerOrders orders = OrdersOfBuyer(buyers, Register.OrderRows(), at - 1);
    Register.SetBuyerRow(at, rows[at - 1], After.ToRegisterRow(at));
    point(Register, orders.Own, orders.OwnRefs, RefOf(After));
    action.Commit();
}

int MergeBuyers(TRegister& Register, qint32 Kept, const QStringList& KeptBefore, qint32 Dropped,
                const QStringList& DroppedBefore)
{
    TRegisterAction action(Register);
    const QVector<QStringList> rows = Register.BuyerRows();
    const qint32 kept = locate(rows, Kept, KeptBefore);
    const qint32 dropped = locate(rows, Dropped, DroppedBefore);
    // Compared after locating, because a stale row number can lead to the very row the other one
    // names.
    if (kept == dropped)
        throw AppError("Выберите двух разных покупателей: объединить запись саму с собой нельзя.");
    const TBuyerList buyers = Register.Buyers();  // made from the same rows, read once
    const TBuyerOrders orders = OrdersOfBuyer(buyers, Register.OrderRows(), dropped - 1);
    // Older orders that named either of the two by their one name now mean the one kept.
    QVector<TOrderKey> moving = orders.Own;
    QVector<TBuyerRef> refs = orders.OwnRefs;
    for (qsizetype i = 0; i < orders.Shared.size(); ++i) {
        const QVector<int>& with = orders.SharedWith[i];
        // With Kept at row 3 and Dropped at row 7, an order whose candidates are {2, 6} moves,
        // while one with {2, 6, 9} stays: it may mean the third buyer.
        if (std::all_of(with.begin(), with.end(), [&](int b) { return b == kept - 1 || b == dropped - 1; })) {
            moving << orders.Shared[i];
            // An empty ref cannot equal one made by RefOf, whose INN is never empty, so point
            // moves these orders too.
            refs << TBuyerRef();
        }
    }
    // Done before Dropped's row goes, while kept - 1 is still Kept's index even if Dropped stands
    // above it.
    point(Register, moving, refs, RefOf(buyers.At(kept - 1)));
    Register.SetBuyerRow(dropped, rows[dropped - 1], QStringList());
    action.Commit();
    return int(moving.size());
}

void RemoveBuyer(TRegister& Register, qint32 Row, const QStringList& Before)
{
    TRegisterAction action(Register);
    const QVector<QStringList> rows = Register.BuyerRows();
    const qint32 at = locate(rows, Row, Before);
    const TBuyerList buyers = Register.Buyers();  // made from the same rows, read once
    const TBuyerOrders orders = OrdersOfBuyer(buyers, Register.OrderRows(), at - 1);
    const QString name = Before.value(1);
    if (!orders.Own.isEmpty())
        throw AppError(QString("Покупателя «%1» нельзя удалить: на него оформлено заказов: %2 (%3). Если это "
                               "повторная запись той же компании, объедините её с основной кнопкой «Объединить».")
                           .arg(name)
                           .arg(orders.Own.size())
                           .arg(NamedOrders(orders.Own)));
    if (!orders.Shared.isEmpty())
        throw AppError(QString("Покупателя «%1» нельзя удалить: заказов, оформленных на это имя до того, как программа "
                               "стала различать покупателей-тёзок: %2 (%3), и они могут относиться к нему. Если это "
                               "повторная запись той же компании, объедините её с основной кнопкой «Объединить».")
                           .arg(name)
                           .arg(orders.Shared.size())
                           .arg(NamedOrders(orders.Shared)));
    Register.SetBuyerRow(at, rows[at - 1], QStringList());
    action.Commit();
}

TOrderBuyer BuyerOfOrder(TRegister& Register, TOrder& Order, const TChooseBuyer& Choose)
{
    const TBuyerList buyers = Register.Buyers();
    const TBuyerList::Match match = buyers.Find(Order.Buyer());
    if (match.Index >= 0)
        return {buyers.At(match.Index), false};
    // Past this check there are at least two candidates. NotFound is set only here; an unanswered
    // question leaves it false.
    if (!match.Ambiguous())
        return {std::nullopt, true};
    QStringList labels;
    for (int i : match.Candidates)
        labels << buyers.Label(i);
    const int chosen = Choose ? Choose(QString("Заказ № %1 сохранён, когда программа ещё не различала покупателей с "
                                               "одинаковым именем. Для кого этот заказ?")
                                           .arg(Order.Code),
                                       labels)
                              : -1;
    // The answer is a position among the labels, not in the buyers' list: for candidates {4, 9}
    // the answer 1 means the buyer at index 9. A missing Choose counts as -1.
    if (chosen < 0 || chosen >= match.Candidates.size())
        return {std::nullopt, false};
    const TCompany buyer = buyers.At(match.Candidates[chosen]);
    const TBuyerRef ref = RefOf(buyer);
    // An order without a code has no key to point rows by, so only the object takes the answer.
    // The register goes first: if it throws, Order still holds its old buyer.
    if (!Order.Code.isEmpty())
        Register.PointOrders({{Order.Code, FormatWhole(Order.Number)}}, ref);
    Order.BuyerName = ref.Name;
    Order.BuyerInn = ref.Inn;
    Order.BuyerKpp = ref.Kpp;
    return {buyer, false};
}
