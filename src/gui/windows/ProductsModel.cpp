/*
 * Holds the catalogue's entries and gives a view those that pass the filter. rows_ keeps the
 * entries in the order given, keys_ holds a search key at the same index, and shown_ lists the
 * indexes that pass, so a view's row number reaches its entry through shown_. New entries or a new
 * filter rebuild shown_ inside a model reset.
 */
#include "windows/ProductsModel.h"

#include "platform/Formats.h"
#include "register/BuyerSearch.h"
#include "catalogue/Catalogue.h"

void TProductsModel::SetEntries(QVector<QStringList> Rows)
{
    beginResetModel();
    rows_ = std::move(Rows);
    keys_.clear();
    keys_.reserve(rows_.size());
    for (const QStringList& row : rows_)
        keys_ << SearchKey(row.value(catalogue::kArticle) + ' ' + row.value(catalogue::kName) + ' ' +
                           row.value(catalogue::kMaker));
    // The filter outlives a reload; keys_ must be complete by now, as Narrow reads it by entry
    // index.
    Narrow();
    endResetModel();
}

void TProductsModel::SetFilter(const QString& Filter)
{
    beginResetModel();
    filter_ = SearchKey(Filter);
    Narrow();
    endResetModel();
}

void TProductsModel::Narrow()
{
    shown_.clear();
    const QStringList words = filter_.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < rows_.size(); ++i) {
        // Each word must occur somewhere in the key, in whatever order; an empty filter has no
        // words, so every entry shows.
        bool all = true;
        for (const QString& word : words)
            all = all && keys_[i].contains(word);
        if (all)
            shown_ << i;
    }
}

const QStringList* TProductsModel::At(int row) const
{
    // The pointer leads into rows_ and goes stale with the next SetEntries.
    return row >= 0 && row < shown_.size() ? &rows_[shown_[row]] : nullptr;
}

int TProductsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Shown(); }

int TProductsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : catalogue::kColumns; }

QVariant TProductsModel::data(const QModelIndex& index, int role) const
{
    const QStringList* row = At(index.row());
    if (!row)
        return {};
    const bool money = index.column() == catalogue::kPrice || index.column() == catalogue::kIgnition;
    if (role == Qt::TextAlignmentRole && money)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const QString text = row->value(index.column());
    double value = 0;
    // A price that does not parse is shown as stored.
    if (money && ParseReal(text, value))
        return FormatMoney(value);
    return text;
}

QVariant TProductsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return catalogue::Headings().value(section);
    return {};
}
