#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The goods the firm sells, typed once: one entry per article (per name where the article is
// empty). The register keeps each entry as a row of texts, in the same forms as the order rows
// (prices as FormatGeneral writes them), on the sheet "Товары" of the workbook or in the server's
// products table.
namespace catalogue {

enum Column {
    kArticle = 0,
    kName,
    kMeasure,
    kPrice,
    kPower,
    kHopper,
    kMaker,
    kIgnition,
    kChanged,    // when the entry last changed: dd.MM.yyyy hh:mm, or the order's date it was learned from
    kChangedBy,  // the number of the manager who changed it last; empty where nobody is known
    kColumns
};

// Each column's name where the register names its columns (a server's table), in their order.
inline const char* const kNames[kColumns] = {"article", "name",  "measure",             "price",   "power",
                                              "hopper_size", "maker", "first_ignition_cost", "changed", "changed_by"};

// Row with empty texts added up to kColumns: an entry kept before a column was added.
QStringList Whole(QStringList Row);

// The headings of the sheet's first row.
const QStringList& Headings();

// Which entry a product belongs to: its article, or its name when it has none; letter case, "ё"
// and spaces at the ends do not count.
QString KeyOf(const QString& Article, const QString& Name);
QString KeyOf(const QStringList& Row);

// The catalogue learned from order rows (13 texts each, as the orders sheet keeps them, top to
// bottom): one entry per product, the row saved last giving its fields.
QVector<QStringList> Learn(const QVector<QStringList>& OrderRows);

// Entries as rows with their keys indexed: what both registers keep and change.
class TRows {
public:
    TRows() = default;
    explicit TRows(QVector<QStringList> Rows);

    const QVector<QStringList>& Rows() const { return rows_; }
    int Size() const { return static_cast<int>(rows_.size()); }
    // The entry's place, -1 when there is none.
    int IndexOf(const QString& Key) const;
    // The keys indexed now, so that copies share the index instead of each making its own.
    const TRows& Indexed() const
    {
        Index();
        return *this;
    }

    // Adds each row, or writes it over the entry with its key. Gives the places written, in
    // order (a row after the last one for a new entry).
    QVector<int> Put(const QVector<QStringList>& Rows);
    // Removes the entries with these keys; gives the places they had, from the bottom up.
    QVector<int> Remove(const QStringList& Keys);

private:
    void Index() const;
    QVector<QStringList> rows_;
    mutable QHash<QString, int> index_;
    mutable bool indexed_ = false;
};

// A change of one entry, carrying the entry as the manager saw it when he made the change: Before
// empty for a new entry, After empty to remove one. An After under another key than its Before
// takes the entry's place.
struct TChange {
    QStringList Before;
    QStringList After;
};

// A change that the catalogue as it is now no longer allows: its entry was changed or removed by
// another hand since the manager saw it, or an entry under its new key was added meanwhile.
struct TConflict {
    QStringList Seen;  // the entry as the manager saw it (for an entry added meanwhile: his own)
    QStringList Now;   // the entry as it is now; empty when it is no longer there
    bool AddedMeanwhile = false;
};

// The first change of Changes that Now no longer allows; none when every entry is as it was seen.
// Two entries merged into one (the second removed by a change of its own) are allowed.
std::optional<TConflict> FirstConflict(const TRows& Now, const QVector<TChange>& Changes);
// Makes the changes in Entries: the keys that go, then the rows that are put.
QStringList KeysRemovedBy(const QVector<TChange>& Changes);
QVector<QStringList> RowsPutBy(const QVector<TChange>& Changes);
// The conflict in the manager's words, with what the entry holds now that differs from what he
// saw: "Товар «Котёл» изменил менеджер 2 в 14:05: цена 1 200,00." (the day named unless it is Today).
QString ConflictText(const TConflict& Conflict, const QString& Today);
// The entry Now with the fields the manager changed from Seen to Mine: what he meant, on top of
// what another hand did meanwhile.
QStringList Reapplied(const QStringList& Seen, const QStringList& Mine, const QStringList& Now);

// Finding entries as the manager types: from the first letters of the article or the name, also
// from the first letters of any word of the name; letter case and "ё" against "е" do not count.
class TSearch {
public:
    explicit TSearch(const QVector<QStringList>& Rows);
    enum class Field { Article, Name };
    // The places of the matching entries, best first: those whose text starts with Typed, then
    // those with a word of the name that does; at most Limit.
    QVector<int> Find(const QString& Typed, Field By, int Limit = 15) const;

private:
    QStringList articles_;
    QStringList names_;
    QVector<QVector<int>> wordStarts_;  // where each name's later words begin
};

}  // namespace catalogue
