#pragma once

#include "register/BuyerSearch.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class TRegister;
class TOrder;

// An order as the register keys it: its code and number.
using TOrderKey = QPair<QString, QString>;

// The saved orders of one buyer: those whose rows name it (Own), and older ones whose rows name
// it only by a name it shares with other buyers (Shared, with the buyers each may mean).
struct TBuyerOrders {
    QVector<TOrderKey> Own;
    QVector<TBuyerRef> OwnRefs;  // what each of Own's rows name now
    QVector<TOrderKey> Shared;
    QVector<QVector<int>> SharedWith;
};
// "№ 1101, 1102, 1103 и ещё 4": the codes of the first orders, for a message.
QString NamedOrders(const QVector<TOrderKey>& Orders);
TBuyerOrders OrdersOfBuyer(const TBuyerList& Buyers, const QVector<QStringList>& OrderRows, int Index);

// A buyer's requisites corrected: row Row, read as Before, becomes After, and the orders that name
// the buyer name it as After from then on (their papers made again carry the new requisites).
// One action. Raises AppError when the row changed since it was read.
void ChangeBuyer(TRegister& Register, qint32 Row, const QStringList& Before, const TCompany& After);
// Two records of one company made one: the orders of Dropped (and older orders that may mean
// either) name Kept, and Dropped's row goes. One action. Gives how many orders moved.
int MergeBuyers(TRegister& Register, qint32 Kept, const QStringList& KeptBefore, qint32 Dropped,
                const QStringList& DroppedBefore);
// A buyer without orders removed. Raises AppError, naming how many and which, when an order names
// it (or may name it, by a name it shares).
void RemoveBuyer(TRegister& Register, qint32 Row, const QStringList& Before);

// The buyer an order was saved for. An older order whose buyer's name several buyers share asks
// Choose which one (given their labels; -1: the manager did not say) and the answer is written in
// the order's rows, so that it is asked once.
struct TOrderBuyer {
    std::optional<TCompany> Buyer;
    bool NotFound = false;  // no buyer of the register has that name (else: not chosen)
};
using TChooseBuyer = std::function<int(const QString& Question, const QStringList& Labels)>;
TOrderBuyer BuyerOfOrder(TRegister& Register, TOrder& Order, const TChooseBuyer& Choose);
