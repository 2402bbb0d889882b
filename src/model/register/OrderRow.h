#pragma once

#include <QString>
#include <QStringList>

// Where an orders sheet row keeps what (counted from 0). The first thirteen columns are the
// register's from the start; the buyer's INN and KPP follow them, so that an order points at the
// buyer it was made for even when two buyers share a name. Rows written before them have the two
// columns empty and name their buyer by the name alone.
namespace order_row {

constexpr int kNumber = 0;
constexpr int kDate = 1;
constexpr int kBuyer = 2;
constexpr int kArticle = 3;
constexpr int kName = 4;
constexpr int kPower = 5;
constexpr int kHopperSize = 6;
constexpr int kAmount = 7;
constexpr int kMeasure = 8;
constexpr int kPrice = 9;
constexpr int kFirstIgnitionCost = 10;
constexpr int kMaker = 11;
constexpr int kCode = 12;
constexpr int kBuyerInn = 13;
constexpr int kBuyerKpp = 14;
// The columns of a row written by this program; older rows have the first kFirstColumns.
constexpr int kColumns = 15;
constexpr int kFirstColumns = 13;

// Each column's name where the register names its columns (a server's table), in their order.
inline const char* const kNames[kColumns] = {"number", "order_date", "buyer_name", "article",
                                              "name",   "power",      "hopper_size", "amount",
                                              "measure", "price",     "first_ignition_cost",
                                              "maker",  "code",       "buyer_inn",  "buyer_kpp"};

// A row belongs to the order with exactly this code and number; rows of other orders never do,
// whatever their cells contain.
inline bool IsOf(const QStringList& Row, const QString& Code, const QString& Number)
{
    return !Code.isEmpty() && Row.value(kCode) == Code && Row.value(kNumber) == Number;
}

// The manager's number at the head of an order's code (the number, the date as ddmm, the
// order's number); -1 for a code that names none.
inline int ManagerOf(const QString& Code, const QString& Number)
{
    if (!Code.endsWith(Number) || Code.size() <= Number.size() + 4)
        return -1;
    bool ok = false;
    const int manager = Code.left(Code.size() - Number.size() - 4).toInt(&ok);
    return ok && manager >= 0 ? manager : -1;
}

}  // namespace order_row
