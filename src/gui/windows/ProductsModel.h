#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// The catalogue as a table the view reads row by row: article, name, unit, price, power, hopper,
// maker, first ignition, changed. A filter narrows which entries show, by any words of the article,
// the name or the maker (letter case and "ё"/"е" do not matter).
class TProductsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetEntries(QVector<QStringList> Rows);
    void SetFilter(const QString& Filter);
    // The entry shown at `row`; null outside the rows shown.
    const QStringList* At(int row) const;
    int Shown() const { return static_cast<int>(shown_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void Narrow();
    QVector<QStringList> rows_;
    QStringList keys_;     // what the filter compares, per entry
    QVector<int> shown_;
    QString filter_;
};
