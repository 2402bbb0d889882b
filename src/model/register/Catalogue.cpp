/*
 * Gives each product row a key, from its article or, without one, from its name, and uses it to
 * merge, find and remove rows. TRows builds its key index on first need; Put keeps it in step,
 * while Remove leaves it to be rebuilt. TSearch is a separate snapshot for search by typed text:
 * it returns positions in the rows it was built from, so it has to be built again once those rows
 * change.
 */
#include "register/Catalogue.h"

#include "register/BuyerSearch.h"

namespace catalogue {

const QStringList& Headings()
{
    static const QStringList headings = {"Артикул", "Наименование", "Ед.",      "Цена",    "Мощность",
                                         "Бункер",  "Производитель", "Розжиг", "Изменено"};
    return headings;
}

QString KeyOf(const QString& Article, const QString& Name)
{
    // An article and a name that happen to read the same are different products.
    const QString article = SearchKey(Article);
    return article.isEmpty() ? "н:" + SearchKey(Name) : "а:" + article;
}

QString KeyOf(const QStringList& Row) { return KeyOf(Row.value(kArticle), Row.value(kName)); }

// Rows are read top to bottom and Put writes over an equal key, so the last row wins but the entry
// keeps its first place: one article at 100 and later at 120 gives one entry priced 120.
QVector<QStringList> Learn(const QVector<QStringList>& OrderRows)
{
    // Order row: number, date, buyer, article, name, power, hopper, amount, unit, price,
    // ignition, maker, code.
    TRows learned;
    for (const QStringList& row : OrderRows) {
        if (row.value(4).isEmpty())
            continue;  // no product without a name
        // The cells must follow the order of Headings; the order's date lands in the last column,
        // as the date of change.
        learned.Put({{row.value(3), row.value(4), row.value(8), row.value(9), row.value(5), row.value(6),
                      row.value(11), row.value(10), row.value(1)}});
    }
    return learned.Rows();
}

TRows::TRows(QVector<QStringList> Rows) : rows_(std::move(Rows)) {}

void TRows::Index() const
{
    if (indexed_)
        return;
    index_.clear();
    index_.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        index_.insert(KeyOf(rows_[i]), i);  // a duplicate found in a file: the last one is found
    indexed_ = true;
}

int TRows::IndexOf(const QString& Key) const
{
    Index();
    return index_.value(Key, -1);
}

// Gives one place per incoming row, in the same order. Two incoming rows with one key share a
// place, and the second overwrites the first.
QVector<int> TRows::Put(const QVector<QStringList>& Rows)
{
    Index();
    QVector<int> places;
    places.reserve(Rows.size());
    for (QStringList row : Rows) {
        while (row.size() < kColumns)
            row << QString();
        const QString key = KeyOf(row);
        const auto found = index_.constFind(key);
        if (found != index_.constEnd()) {
            rows_[*found] = row;
            places << *found;
        } else {
            index_.insert(key, static_cast<int>(rows_.size()));
            places << static_cast<int>(rows_.size());
            rows_ << row;
        }
    }
    return places;
}

QVector<int> TRows::Remove(const QStringList& Keys)
{
    QVector<int> places;
    // Walked from the end so that places descend: with 5 and 2, removing row 5 leaves row 2 where
    // it was.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i)
        if (Keys.contains(KeyOf(rows_[i])))
            places << i;
    for (int place : places)
        rows_.remove(place);
    if (!places.isEmpty())
        indexed_ = false;
    return places;
}

TSearch::TSearch(const QVector<QStringList>& Rows)
{
    articles_.reserve(Rows.size());
    names_.reserve(Rows.size());
    wordStarts_.reserve(Rows.size());
    for (const QStringList& row : Rows) {
        articles_ << SearchKey(row.value(kArticle));
        const QString name = SearchKey(row.value(kName));
        QVector<int> starts;
        // Starts at 1, since Find tests the beginning of the name by itself: "abc 20-x" gives 4
        // and 7.
        for (int i = 1; i < name.size(); ++i)
            if (name[i].isLetterOrNumber() && !name[i - 1].isLetterOrNumber())
                starts << i;
        names_ << name;
        wordStarts_ << starts;
    }
}

QVector<int> TSearch::Find(const QString& Typed, Field By, int Limit) const
{
    const QString wanted = SearchKey(Typed);
    QVector<int> found;
    if (wanted.isEmpty())
        return found;
    const QStringList& texts = By == Field::Article ? articles_ : names_;
    for (int i = 0; i < texts.size() && found.size() < Limit; ++i)
        if (texts[i].startsWith(wanted))
            found << i;
    // A second pass, so that names beginning with the text come before those that have it at a
    // later word; both passes share Limit.
    if (By == Field::Name) {
        for (int i = 0; i < names_.size() && found.size() < Limit; ++i) {
            if (names_[i].startsWith(wanted))
                continue;
            for (int start : wordStarts_[i])
                if (QStringView(names_[i]).mid(start).startsWith(wanted)) {
                    found << i;
                    break;
                }
        }
    }
    return found;
}

}  // namespace catalogue
