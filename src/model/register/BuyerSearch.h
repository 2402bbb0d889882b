#pragma once

#include "register/uCompany.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

// Finding buyers the way a manager types them: letter case, "ё" against "е" and spaces at the
// ends do not matter.
QString SearchKey(const QString& Text);

// The names that contain Filter, in their order; all of them for an empty filter.
QStringList FilterBuyers(const QStringList& Names, const QString& Filter);

// Two records name the same buyer: the same INN and KPP, or, when the new one has no INN, the
// same name.
bool SameBuyer(const TCompany& New, const TCompany& Known);

// A buyer already in the register: its row and its name.
struct TKnownBuyer {
    qint32 Row = 0;
    QString Name;
};

// Answers read from the buyers' register rows (20 texts each, the row of entry i is i + 1), the
// same for every register.
// The names from the top down to the first buyer without a name.
QStringList BuyerNamesIn(const QVector<QStringList>& Rows);
// The first buyer of that list whose name is exactly Name: the buyer's own row, never one where
// the name only stands inside a longer text.
std::optional<TCompany> FindBuyerIn(const QVector<QStringList>& Rows, const QString& Name);
// The first buyer that names the same company as Buyer (SameBuyer).
std::optional<TKnownBuyer> FindSameBuyerIn(const QVector<QStringList>& Rows, const TCompany& Buyer);

// What an order row keeps of its buyer: the name, the INN and the KPP. A buyer without an INN is
// kept with kNoInn in its place, so that a row written for him is told from a row written before
// orders kept an INN (empty there).
struct TBuyerRef {
    QString Name;
    QString Inn;
    QString Kpp;
    bool operator==(const TBuyerRef& other) const
    {
        return Name == other.Name && Inn == other.Inn && Kpp == other.Kpp;
    }
};
extern const QString kNoInn;
TBuyerRef RefOf(const TCompany& Buyer);
// The buyer an orders sheet row names.
TBuyerRef OrderBuyerOf(const QStringList& OrderRow);

// The city of a buyer for telling namesakes apart: from the actual address, else the legal one
// ("г. Химки" or the first part that is no postcode or region); empty when neither says.
QString BuyerCity(const TCompany& Buyer);

// The buyers of a register as the windows list them: up to the first buyer without a name, each
// with the words that tell it from a namesake, found by name, INN, KPP, city or phone, and the
// buyer an order's row names.
class TBuyerList {
public:
    TBuyerList() = default;
    // Rows: the buyers' register rows (20 texts each, the row of entry i is i + 1).
    explicit TBuyerList(QVector<QStringList> Rows);

    int Size() const { return int(labels_.size()); }
    // The buyer at Index (0 the register's first row).
    TCompany At(int Index) const;
    const QStringList& Row(int Index) const { return rows_[Index]; }
    qint32 RowNumber(int Index) const { return Index + 1; }
    // The name, and for a buyer that shares it with another the INN, KPP and city:
    // «ООО "Ромашка" — ИНН 7707083893, КПП 784201001, Санкт-Петербург».
    const QString& Label(int Index) const { return labels_[Index]; }
    // The indexes of the buyers whose name, INN, KPP, addresses or phones hold Filter (a phone
    // is also found by its digits alone), in register order; all of them for an empty filter.
    QVector<int> Filter(const QString& Filter) const;
    // Makes what the filter looks in now (behind the window) rather than at the first filter.
    void PrepareSearch() const { MakeSearchKeys(); }
    // What the filter looks in, taken from the list this one replaces for the buyers whose rows
    // did not change (a buyer added or corrected costs its own row, not the whole list's).
    void TakeSearchFrom(const TBuyerList& Before);
    // Made from these rows (the register handed out the same ones: nothing changed since).
    bool MadeFrom(const QVector<QStringList>& Rows) const { return Rows.isSharedWith(source_); }
    // Both lists hold the same buyers, as the register gave them.
    bool SameAs(const TBuyerList& Other) const { return Other.MadeFrom(source_) || Other.source_ == source_; }

    // Which buyer a row of an order names. By INN and KPP when the row has them (among several,
    // the one with the row's name); a row of a buyer without an INN, or an older row, by its
    // name. Ambiguous: an older row whose name several buyers share (Candidates holds them).
    struct Match {
        int Index = -1;  // none: not found, or ambiguous
        QVector<int> Candidates;
        bool Ambiguous() const { return Index < 0 && Candidates.size() > 1; }
    };
    Match Find(const TBuyerRef& Ref) const;

private:
    // What the filter looks in, made at its first use: most showings of a list are never
    // filtered, and at 20,000 buyers this is most of the list's making.
    void MakeSearchKeys() const;

    QVector<QStringList> source_;  // the rows as given
    QVector<QStringList> rows_;
    QStringList labels_;
    // Shared by the copies of one list: made once, whichever copy filters first.
    struct SearchKeys {
        QVector<QString> keys;    // what the filter looks in, as a search key
        QVector<QString> digits;  // the phones' digits
    };
    std::shared_ptr<SearchKeys> search_ = std::make_shared<SearchKeys>();
    QHash<QString, QVector<int>> byName_;
    QHash<QString, QVector<int>> byInnKpp_;
};
