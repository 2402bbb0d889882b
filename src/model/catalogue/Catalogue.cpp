/*
 * Keeps the goods as rows of texts and decides how they may change. KeyOf gives each row its
 * identity, and TRows finds, writes and removes rows by it. A manager's edit travels as TChange:
 * FirstConflict compares it with the rows as they are now, then KeysRemovedBy and RowsPutBy split
 * it into what to remove and what to put, in that order. When it is refused, ConflictText says why
 * and Reapplied lays his fields over the newer entry. Learn builds rows out of orders, and TSearch
 * answers typing from its own copy of the texts.
 */
#include "catalogue/Catalogue.h"

#include "platform/Formats.h"
#include "register/BuyerSearch.h"
#include "register/OrderRow.h"

namespace catalogue {

// One heading for each value of Column, in the same order; a column added there needs its heading
// here at the same place.
const QStringList& Headings()
{
    static const QStringList headings = {"Артикул", "Наименование", "Ед.",      "Цена",    "Мощность",
                                         "Бункер",  "Производитель", "Розжиг", "Изменено", "Изменил"};
    return headings;
}

// Only lengthens: 8 texts become 10 with two empty ones, and a longer row stays as it is. Rows are
// compared through this, so that a short old row equals the same row with empty texts at its end.
QStringList Whole(QStringList Row)
{
    while (Row.size() < kColumns)
        Row << QString();
    return Row;
}

// The prefix keeps the two kinds apart: an article "Бета" and a name "Бета" without an article
// give different keys. Rows with neither article nor name all share the bare "н:".
QString KeyOf(const QString& Article, const QString& Name)
{
    // An article and a name that happen to read the same are different products.
    const QString article = SearchKey(Article);
    return article.isEmpty() ? "н:" + SearchKey(Name) : "а:" + article;
}

QString KeyOf(const QStringList& Row) { return KeyOf(Row.value(kArticle), Row.value(kName)); }

// Rows go in from top to bottom, so a later order writes over an earlier one, while the entry
// keeps the place where it first appeared: A, B, A gives A with its newer fields, then B.
QVector<QStringList> Learn(const QVector<QStringList>& OrderRows)
{
    TRows learned;
    for (const QStringList& row : OrderRows) {
        if (row.value(order_row::kName).isEmpty())
            continue;  // no product without a name
        // An entry learned from an order row: its fields, and when as the order's date.
        QStringList entry(kChangedBy);
        // The entry was made with kChangedBy, that is 9, texts: places 0 to 8. Put adds the tenth,
        // empty, since an order row names no manager here.
        entry[kArticle] = row.value(order_row::kArticle);
        entry[kName] = row.value(order_row::kName);
        entry[kMeasure] = row.value(order_row::kMeasure);
        entry[kPrice] = row.value(order_row::kPrice);
        entry[kPower] = row.value(order_row::kPower);
        entry[kHopper] = row.value(order_row::kHopperSize);
        entry[kMaker] = row.value(order_row::kMaker);
        entry[kIgnition] = row.value(order_row::kFirstIgnitionCost);
        entry[kChanged] = row.value(order_row::kDate);
        learned.Put({entry});
    }
    return learned.Rows();
}

TRows::TRows(QVector<QStringList> Rows) : rows_(std::move(Rows)) {}

// Built at the first lookup and again after a removal. Put keeps the index up to date by itself
// and does not need a rebuild.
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

// A key given twice in one call is added once and then written over, and its place is given twice:
// with 3 entries, a new X followed by X again gives 3, 3.
QVector<int> TRows::Put(const QVector<QStringList>& Rows)
{
    Index();
    QVector<int> places;
    places.reserve(Rows.size());
    for (QStringList row : Rows) {
        row = Whole(std::move(row));
        const QString key = KeyOf(row);
        const auto found = index_.constFind(key);
        if (found != index_.constEnd()) {
            rows_[*found] = row;
            places << *found;
        } else {
            // The size before the row is added is the place it is about to get, so the index is
            // written first.
            index_.insert(key, static_cast<int>(rows_.size()));
            places << static_cast<int>(rows_.size());
            rows_ << row;
        }
    }
    return places;
}

// Removes each row with one of the keys, duplicates included, though the index knows only the last
// of them.
QVector<int> TRows::Remove(const QStringList& Keys)
{
    QVector<int> places;
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i)
        if (Keys.contains(KeyOf(rows_[i])))
            places << i;
    // The places run from the bottom up, so a removal never shifts one still to come: for 3 and 1,
    // taking out 3 leaves 1 where it was.
    for (int place : places)
        rows_.remove(place);
    // Rows below a removed one have moved up, so the places in the index no longer hold.
    if (!places.isEmpty())
        indexed_ = false;
    return places;
}

std::optional<TConflict> FirstConflict(const TRows& Now, const QVector<TChange>& Changes)
{
    // Gathered from all the changes before any is checked, because a later change may free the key
    // an earlier one moves to. With "A becomes B" followed by "B removed", B is still there now,
    // but the manager saw it, so the merge passes.
    QStringList seenKeys;
    for (const TChange& change : Changes)
        if (!change.Before.isEmpty())
            seenKeys << KeyOf(change.Before);
    for (const TChange& change : Changes) {
        if (!change.Before.isEmpty()) {
            const int at = Now.IndexOf(KeyOf(change.Before));
            if (at < 0)
                return TConflict{change.Before, {}, false};
            // The time and the manager are compared too: an entry changed and changed back since
            // is another hand's work all the same.
            if (Whole(Now.Rows()[at]) != Whole(change.Before))
                return TConflict{change.Before, Now.Rows()[at], false};
        }
        if (change.After.isEmpty())
            continue;
        // An entry under the new key that the manager did not see (or saw and merges away).
        const QString key = KeyOf(change.After);
        const int at = Now.IndexOf(key);
        if (at >= 0 && !seenKeys.contains(key))
            return TConflict{change.After, Now.Rows()[at], true};
    }
    return std::nullopt;
}

// An entry that moves to another key leaves its old key behind, so that key goes too. The removal
// must come before the put: in a merge of A into B both keys go and then B is put; the other way
// round the merged entry would be lost.
QStringList KeysRemovedBy(const QVector<TChange>& Changes)
{
    QStringList keys;
    for (const TChange& change : Changes)
        if (!change.Before.isEmpty() && (change.After.isEmpty() || KeyOf(change.After) != KeyOf(change.Before)))
            keys << KeyOf(change.Before);
    return keys;
}

QVector<QStringList> RowsPutBy(const QVector<TChange>& Changes)
{
    QVector<QStringList> rows;
    for (const TChange& change : Changes)
        if (!change.After.isEmpty())
            rows << Whole(change.After);
    return rows;
}

namespace {

// The fields a manager reads, by their names in a sentence.
const struct {
    int column;
    const char* name;
    // True where the stored text is a sum, to be shown as FormatMoney writes it.
    bool money;
} kFields[] = {
    {kArticle, "артикул", false}, {kName, "наименование", false}, {kMeasure, "единица", false},
    {kPrice, "цена", true},       {kPower, "мощность", false},    {kHopper, "бункер", false},
    {kMaker, "производитель", false}, {kIgnition, "стоимость розжига", true},
};

// A sum that cannot be parsed is shown as it is stored.
QString shownValue(const QString& stored, bool money)
{
    double value = 0;
    if (stored.isEmpty())
        return "пусто";
    return money && ParseReal(stored, value) ? FormatMoney(value) : stored;
}

}  // namespace

QString ConflictText(const TConflict& Conflict, const QString& Today)
{
    const QStringList now = Whole(Conflict.Now);
    // Tested on Conflict.Now itself: the copy above is padded to ten texts and is never empty.
    if (Conflict.Now.isEmpty())
        return QString("Товар «%1» удалён из каталога после того, как вы его открыли.").arg(Whole(Conflict.Seen).value(kName));
    // "17.12.2026 в 14:05", the time alone when it is today.
    QString when = now.value(kChanged);
    // With Today 17.12.2026, "17.12.2026 14:05" becomes "в 14:05"; on another day it becomes
    // "17.12.2026 в 14:05". A date without a time, as learned from an order, stays as it is.
    if (when.startsWith(Today + " "))
        when = "в " + when.mid(Today.size() + 1);
    else
        when.replace(' ', " в ");
    const bool named = !now.value(kChangedBy).isEmpty();
    const QString by = named ? " менеджер " + now.value(kChangedBy) : QString();
    QString head = Conflict.AddedMeanwhile
                       ? QString("В каталоге уже есть товар «%1»: его добавил%2%3")
                       : QString("Товар «%1» изменил%2%3");
    // Without a manager's number the verb turns plural: "изменили" instead of "изменил менеджер
    // 2". The three values are filled in by one call, so a "%2" within a product's name is not
    // taken for a place to fill.
    head = head.arg(now.value(kName), named ? "" : "и", by);
    if (!when.isEmpty())
        head += " " + when;
    QStringList fields;
    const QStringList seen = Whole(Conflict.Seen);
    for (const auto& field : kFields)
        if (!Conflict.AddedMeanwhile && seen.value(field.column) != now.value(field.column))
            fields << QString("%1 %2").arg(field.name, shownValue(now.value(field.column), field.money));
    // No fields are listed when the entry was added meanwhile, or when only its time and manager
    // differ.
    return fields.isEmpty() ? head + "." : head + ": " + fields.join(", ") + ".";
}

// Merges field by field. If he saw price 100 and typed 120 while another hand set the power to 25,
// the result has price 120 and power 25. Where both changed the same field, his value wins.
QStringList Reapplied(const QStringList& Seen, const QStringList& Mine, const QStringList& Now)
{
    const QStringList seen = Whole(Seen), mine = Whole(Mine);
    QStringList row = Whole(Now);
    for (int column = 0; column < kChanged; ++column)
        if (mine[column] != seen[column])
            row[column] = mine[column];
    // The time and manager are always his, since the merged entry is his change.
    row[kChanged] = mine[kChanged];
    row[kChangedBy] = mine[kChangedBy];
    return row;
}

// Places found later are places in these Rows, and the texts are copied, so a new search must be
// made once the rows change.
TSearch::TSearch(const QVector<QStringList>& Rows)
{
    articles_.reserve(Rows.size());
    names_.reserve(Rows.size());
    wordStarts_.reserve(Rows.size());
    for (const QStringList& row : Rows) {
        articles_ << SearchKey(row.value(kArticle));
        const QString name = SearchKey(row.value(kName));
        QVector<int> starts;
        // Starts at 1, as the first word is covered by matching the whole name. A word also begins
        // after a sign: "котел к-20" gives 6 and 8.
        for (int i = 1; i < name.size(); ++i)
            if (name[i].isLetterOrNumber() && !name[i - 1].isLetterOrNumber())
                starts << i;
        names_ << name;
        wordStarts_ << starts;
    }
}

// A blank text finds nothing rather than everything. The second pass serves names only and fills
// what the first left of Limit.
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
    if (By == Field::Name) {
        for (int i = 0; i < names_.size() && found.size() < Limit; ++i) {
            // Already found by the first pass; without this it would be listed twice.
            if (names_[i].startsWith(wanted))
                continue;
            for (int start : wordStarts_[i])
                if (QStringView(names_[i]).mid(start).startsWith(wanted)) {
                    found << i;
                    // One matching word is enough; a second one would list the entry again.
                    break;
                }
        }
    }
    return found;
}

}  // namespace catalogue
