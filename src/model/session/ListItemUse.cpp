/*
 * Answers whether a unit or a position may be deleted by scanning the register for uses of it.
 * Both functions return an empty string when nothing is found, otherwise a ready sentence for the
 * manager.
 */
#include "session/ListItemUse.h"

#include "register/BuyerChanges.h"
#include "register/OrderRow.h"
#include "register/Register.h"

#include <QSet>

QString MeasureInUse(TRegister& Register, const QString& Measure)
{
    QVector<TOrderKey> orders;
    QSet<TOrderKey> seen;
    for (const QStringList& row : Register.OrderRows()) {
        // An order with several lines in this unit is counted once, by its code and number; rows
        // without a code are passed over.
        const TOrderKey key{row.value(order_row::kCode), row.value(order_row::kNumber)};
        if (row.value(order_row::kMeasure) == Measure && !key.first.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            orders << key;
        }
    }
    if (orders.isEmpty())
        return QString();
    return QString("Единицу «%1» нельзя удалить: она стоит в строках сохранённых заказов (%2: %3).")
        .arg(Measure)
        .arg(orders.size())
        .arg(NamedOrders(orders));
}

QString PositionInUse(TRegister& Register, const TCompany& Seller, const QString& Position)
{
    // The seller takes one of the five places: with the seller and seven buyers matching, four
    // buyers are named and three are counted in "more".
    constexpr int kShown = 5;
    QStringList who;
    if (Seller.post_representative == Position)
        who << QString("продавец «%1»").arg(Seller.name);
    const TBuyerList buyers = Register.Buyers();
    int more = 0;
    for (int i = 0; i < buyers.Size(); ++i)
        if (buyers.At(i).post_representative == Position) {
            if (who.size() < kShown)
                who << QString("«%1»").arg(buyers.Label(i));
            else
                ++more;
        }
    if (who.isEmpty())
        return QString();
    return QString("Должность «%1» нельзя удалить: это должность представителя у %2%3.")
        .arg(Position, who.join(", "), more > 0 ? QString(" и ещё %1").arg(more) : QString());
}
