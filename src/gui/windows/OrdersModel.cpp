#include "windows/OrdersModel.h"

#include "platform/Formats.h"
#include "register/BuyerSearch.h"

namespace {
const char* const kHeaders[] = {"№", "Код", "Дата", "Покупатель", "Строк", "Сумма"};
}

bool TOrdersModel::SetOrders(QVector<TOrderSummary> Orders)
{
    // The register hands out the same list while nothing changed: the view keeps what it shows.
    if (Orders.isSharedWith(orders_) && !orders_.isEmpty())
        return false;
    beginResetModel();
    orders_ = std::move(Orders);
    buyers_ = BuyerLabelsOf(orders_);
    shown_.resize(orders_.size());
    for (int i = 0; i < shown_.size(); ++i)
        shown_[i] = i;
    filter_.clear();
    endResetModel();
    return true;
}

void TOrdersModel::SetFilter(const QString& Filter)
{
    const QString wanted = SearchKey(Filter);
    if (wanted == filter_)
        return;  // shown as asked already
    filter_ = wanted;
    beginResetModel();
    shown_.clear();
    for (int i = 0; i < orders_.size(); ++i) {
        const TOrderSummary& o = orders_[i];
        if (wanted.isEmpty() || o.BuyerKey.contains(wanted) || o.Code.contains(wanted) || o.Date.contains(wanted))
            shown_ << i;
    }
    endResetModel();
}

const TOrderSummary* TOrdersModel::At(int row) const
{
    return row >= 0 && row < shown_.size() ? &orders_[shown_[row]] : nullptr;
}

int TOrdersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

int TOrdersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant TOrdersModel::data(const QModelIndex& index, int role) const
{
    const TOrderSummary* o = At(index.row());
    if (!o)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() >= 4 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return o->Number;
    case 1:
        return o->Code;
    case 2:
        return o->Date;
    case 3:
        return buyers_.value(shown_.value(index.row()));
    case 4:
        return FormatWhole(o->Lines);
    case 5:
        return o->TotalKnown ? FormatMoney(o->Total) : QStringLiteral("не читается");
    default:
        return {};
    }
}

QVariant TOrdersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 6)
        return {};
    return QString::fromUtf8(kHeaders[section]);
}
