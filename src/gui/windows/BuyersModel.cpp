/*
 * Presents filtered buyers as a read-only table: Show swaps in the list and the places to show,
 * and data turns a view row into a place in that list, reading the buyer afresh on each call.
 */
#include "windows/BuyersModel.h"

void TBuyersModel::Show(const TBuyerList* Buyers, QVector<int> Shown)
{
    beginResetModel();
    buyers_ = Buyers;
    shown_ = std::move(Shown);
    endResetModel();
}

int TBuyersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

int TBuyersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant TBuyersModel::data(const QModelIndex& index, int role) const
{
    // Until the first Show buyers_ is null and no cell has a value.
    if (role != Qt::DisplayRole || !buyers_ || index.row() >= shown_.size())
        return {};
    const int buyer = shown_[index.row()];
    // Answered before At, as the label needs no TCompany.
    if (index.column() == 0)
        return buyers_->Label(buyer);
    const TCompany b = buyers_->At(buyer);
    switch (index.column()) {
    case 1:
        return b.inn;
    case 2:
        return b.kpp;
    case 3:
        return BuyerCity(b);
    default:
        return b.phone;
    }
}

QVariant TBuyersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kHeadings[] = {"Покупатель", "ИНН", "КПП", "Город", "Телефон"};
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 4)
        return {};
    return QString(kHeadings[section]);
}
