#pragma once

#include "register/BuyerSearch.h"

#include <QAbstractTableModel>
#include <QVector>

// The buyers a filter lets through, a row each, read from the list as the view asks for them and
// never copied per cell: the buyer's label (namesakes told apart), INN, KPP, city and phone. A
// list view shows the first column alone.
class TBuyersModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The buyers at these places of Buyers, which must outlive the showing.
    void Show(const TBuyerList* Buyers, QVector<int> Shown);
    // The place in the list of the buyer shown at Row; -1 for none.
    int At(int Row) const { return shown_.value(Row, -1); }
    // The row that shows the buyer at that place of the list; -1 when it is not shown.
    int RowOf(int Buyer) const { return Buyer < 0 ? -1 : int(shown_.indexOf(Buyer)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TBuyerList* buyers_ = nullptr;
    QVector<int> shown_;
};
