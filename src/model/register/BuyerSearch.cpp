/*
 * Tells which buyer is meant by typed text, by a company record or by an order's row, working from
 * register rows handed in. The free functions scan those rows on each call, while TBuyerList
 * builds its labels and its hashes by name and by INN with KPP once, in the constructor, and its
 * search texts when first needed. Lists end above the first nameless row, but FindSameBuyerIn
 * looks past it. Copies of a TBuyerList share one set of search texts, which const methods fill
 * in.
 */
#include "register/BuyerSearch.h"

#include "register/OrderRow.h"

#include <QRegularExpression>

namespace {

// Where a buyer's register row keeps the fields that tell buyers apart.
struct TellingColumns {
    int name = TCompany::RegisterIndexOf(&TCompany::name);
    int inn = TCompany::RegisterIndexOf(&TCompany::inn);
    int kpp = TCompany::RegisterIndexOf(&TCompany::kpp);
};
// The positions are looked up once, at the first call, because the loops below need them for each
// row.
const TellingColumns& at()
{
    static const TellingColumns columns;
    return columns;
}

// How many rows from the top the list of buyers takes: it ends above the first buyer without a
// name.
qsizetype listedBuyers(const QVector<QStringList>& rows)
{
    qsizetype listed = 0;
    // A row too short to reach the name column reads as an empty name through value() and ends the
    // list too.
    while (listed < rows.size() && !rows[listed].value(at().name).isEmpty())
        ++listed;
    return listed;
}

}  // namespace

QString SearchKey(const QString& Text)
{
    // Case folding comes before the replacement, so Ё has already become ё and one replacement
    // covers both: " Алёна " and "АЛЕНА" both give "алена".
    QString key = Text.trimmed().toCaseFolded();
    key.replace(QChar(0x0451), QChar(0x0435));  // ё → е
    return key;
}

QStringList FilterBuyers(const QStringList& Names, const QString& Filter)
{
    const QString wanted = SearchKey(Filter);
    if (wanted.isEmpty())
        return Names;
    QStringList found;
    for (const QString& name : Names)
        if (SearchKey(name).contains(wanted))
            found << name;
    return found;
}

bool SameBuyer(const TCompany& New, const TCompany& Known)
{
    // New's INN decides the rule, so the order of the arguments matters. With an INN the names are
    // ignored, and the same INN with another KPP is a different buyer. Without one, a Known that
    // has an INN still matches by name, but two blank names do not match.
    const QString inn = New.inn.trimmed();
    if (!inn.isEmpty())
        return inn == Known.inn.trimmed() && New.kpp.trimmed() == Known.kpp.trimmed();
    return !SearchKey(New.name).isEmpty() && SearchKey(New.name) == SearchKey(Known.name);
}

QStringList BuyerNamesIn(const QVector<QStringList>& Rows)
{
    QStringList names;
    const qsizetype listed = listedBuyers(Rows);
    names.reserve(listed);
    for (qsizetype i = 0; i < listed; ++i)
        names << Rows[i].value(at().name);
    return names;
}

std::optional<TCompany> FindBuyerIn(const QVector<QStringList>& Rows, const QString& Name)
{
    // The names are taken from the top without gaps, so a position among them is also the position
    // in Rows.
    const int index = BuyerNamesIn(Rows).indexOf(Name);
    if (index < 0)
        return std::nullopt;
    TCompany buyer;
    buyer.FromRegisterRow(Rows[index]);
    return buyer;
}

std::optional<TKnownBuyer> FindSameBuyerIn(const QVector<QStringList>& Rows, const TCompany& Buyer)
{
    // Only the fields that tell a buyer are read of each row: at 20,000 buyers a whole record a
    // row took as long as the rest of the action.
    const int nameAt = at().name, innAt = at().inn, kppAt = at().kpp;
    // A nameless row is skipped rather than ending the search, so a buyer below a gap is still
    // recognised.
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        TCompany known;
        known.name = Rows[i].value(nameAt);
        if (known.name.isEmpty())
            continue;
        known.inn = Rows[i].value(innAt);
        known.kpp = Rows[i].value(kppAt);
        if (SameBuyer(Buyer, known))
            return TKnownBuyer{qint32(i + 1), known.name};
    }
    return std::nullopt;
}

const QString kNoInn = QStringLiteral("—");

namespace {

// The slash keeps the two parts apart: INN "12" with KPP "3" gives "12/3", INN "1" with KPP "23"
// gives "1/23".
QString innKppKey(const QString& inn, const QString& kpp) { return inn.trimmed() + QChar('/') + kpp.trimmed(); }

QString digitsOf(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

}  // namespace

TBuyerRef RefOf(const TCompany& Buyer)
{
    // The INN here is never empty, which is how Find tells such a ref from an older row. The name
    // stays untrimmed because Find compares names exactly.
    const QString inn = Buyer.inn.trimmed();
    return {Buyer.name, inn.isEmpty() ? kNoInn : inn, inn.isEmpty() ? QString() : Buyer.kpp.trimmed()};
}

TBuyerRef OrderBuyerOf(const QStringList& OrderRow)
{
    return {OrderRow.value(order_row::kBuyer), OrderRow.value(order_row::kBuyerInn),
            OrderRow.value(order_row::kBuyerKpp)};
}

QString BuyerCity(const TCompany& Buyer)
{
    // One address is chosen for good: a filled actual address that yields no city does not fall
    // back to the legal one.
    const QString address = Buyer.actual_address.trimmed().isEmpty() ? Buyer.legal_address : Buyer.actual_address;
    QStringList parts;
    for (const QString& part : address.split(',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    static const QRegularExpression city(QStringLiteral("^(г\\.|г\\s|город\\s)\\s*(.+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A part marked as a city wins wherever it stands: "Мира 5, г. Псков" gives "Псков", not the
    // first part.
    for (const QString& part : parts)
        if (const QRegularExpressionMatch m = city.match(part); m.hasMatch())
            return m.captured(2).trimmed();
    // A postcode, a country or a region is no city.
    static const QRegularExpression notCity(
        QStringLiteral("^\\d+$|\\bобл\\b|област|\\bкрай\\b|\\bресп|\\bр-н\\b|район|округ|\\bАО\\b|^Россия$|^РФ$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    for (const QString& part : parts)
        if (!notCity.match(part).hasMatch())
            return part;
    return QString();
}

// source_ is declared before rows_, so it copies Rows before the move empties them. It is left
// untouched afterwards: MadeFrom relies on its still sharing data with the rows given.
TBuyerList::TBuyerList(QVector<QStringList> Rows) : source_(Rows), rows_(std::move(Rows))
{
    const int listed = int(listedBuyers(rows_));
    rows_.resize(listed);
    const int nameAt = at().name, innAt = at().inn, kppAt = at().kpp;
    QHash<QString, int> sharing;  // how many buyers have a name, by its search key
    QVector<QString> nameKeys(listed);
    for (int i = 0; i < listed; ++i) {
        const QStringList& row = rows_[i];
        nameKeys[i] = SearchKey(row.value(nameAt));
        // Labels count namesakes by search key, while byName_ keeps exact names for Find.
        // "Ромашка" and "РОМАШКА" thus both get longer labels but stay separate entries in
        // byName_.
        ++sharing[nameKeys[i]];
        byName_[row.value(nameAt)] << i;
        if (!row.value(innAt).trimmed().isEmpty())
            byInnKpp_[innKppKey(row.value(innAt), row.value(kppAt))] << i;
    }
    labels_.reserve(listed);
    // A second pass, because a name's count is complete only after all the rows are read.
    for (int i = 0; i < listed; ++i) {
        if (sharing.value(nameKeys[i]) < 2) {
            labels_ << rows_[i].value(nameAt);
            continue;
        }
        const TCompany buyer = At(i);
        QStringList told;
        if (!buyer.inn.trimmed().isEmpty())
            told << "ИНН " + buyer.inn.trimmed();
        if (!buyer.kpp.trimmed().isEmpty())
            told << "КПП " + buyer.kpp.trimmed();
        if (const QString city = BuyerCity(buyer); !city.isEmpty())
            told << city;
        // "без ИНН" appears only when the INN, the KPP and the city are all empty.
        labels_ << buyer.name + " — " + (told.isEmpty() ? QString("без ИНН") : told.join(", "));
    }
}

namespace {

// What the filter looks in for one buyer: its searched fields as one search key, and its phones'
// digits. Straight from the row, one text a buyer: at 20,000 buyers a record and a list of fields
// a buyer took most of the time.
void searchKeyOf(const QStringList& row, QString& key, QString& digits)
{
    static const QVector<int> searched = [] {
        QVector<int> columns;
        for (QString TCompany::*field : {&TCompany::name, &TCompany::inn, &TCompany::kpp, &TCompany::legal_address,
                                         &TCompany::actual_address, &TCompany::mailing_address, &TCompany::phone,
                                         &TCompany::cellphone, &TCompany::fax})
            columns << TCompany::RegisterIndexOf(field);
        return columns;
    }();
    static const int phones[] = {TCompany::RegisterIndexOf(&TCompany::phone),
                                 TCompany::RegisterIndexOf(&TCompany::cellphone),
                                 TCompany::RegisterIndexOf(&TCompany::fax)};
    QString text;
    // The line break keeps a filter from matching across the end of one field and the start of the
    // next; the phones' digits below are parted for the same reason.
    for (int column : searched)
        text += row.value(column) + QChar('\n');
    key = SearchKey(text);
    digits.clear();
    for (int column : phones)
        digits += digitsOf(row.value(column)) + QChar('\n');
}

}  // namespace

void TBuyerList::MakeSearchKeys() const
{
    QVector<QString>& keys = search_->keys;
    QVector<QString>& digits = search_->digits;
    // Equal sizes mean the texts are made already, or the list is empty. They cannot go stale, as
    // rows_ changes only in the constructor.
    if (keys.size() == rows_.size())
        return;
    keys.resize(rows_.size());
    digits.resize(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i)
        searchKeyOf(rows_[i], keys[i], digits[i]);
}

void TBuyerList::TakeSearchFrom(const TBuyerList& Before)
{
    const SearchKeys& old = *Before.search_;
    if (old.keys.isEmpty() || old.keys.size() != Before.rows_.size())
        return;  // never filtered: made at the first filter, if ever
    QVector<QString>& keys = search_->keys;
    QVector<QString>& digits = search_->digits;
    keys.resize(rows_.size());
    digits.resize(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        // Rows are compared by position, the cheap test for shared data first. After a removal the
        // rows that moved up meet their former neighbours' texts and are made anew unless equal.
        const bool same = i < Before.rows_.size() &&
                          (rows_[i].isSharedWith(Before.rows_[i]) || rows_[i] == Before.rows_[i]);
        if (same) {
            keys[i] = old.keys[i];
            digits[i] = old.digits[i];
        } else {
            searchKeyOf(rows_[i], keys[i], digits[i]);
        }
    }
}

TCompany TBuyerList::At(int Index) const
{
    // Index must lie between 0 and Size() - 1.
    TCompany buyer;
    buyer.FromRegisterRow(rows_[Index]);
    return buyer;
}

QVector<int> TBuyerList::Filter(const QString& Filter) const
{
    const QString wanted = SearchKey(Filter);
    // "913 270-18-95" finds "8 (913)270-18-95": a phone is also compared by its digits.
    static const QRegularExpression phoneLike(QStringLiteral("^[\\d\\s()+\\-]+$"));
    // "913 270-18-95" becomes "9132701895", which is found inside "89132701895". A filter with
    // letters leaves digits empty, and the minimum of three below keeps that empty text from
    // matching every buyer.
    const QString digits = phoneLike.match(wanted).hasMatch() ? digitsOf(wanted) : QString();
    QVector<int> found;
    found.reserve(Size());
    if (!wanted.isEmpty())
        MakeSearchKeys();
    for (int i = 0; i < Size(); ++i)
        if (wanted.isEmpty() || search_->keys[i].contains(wanted) ||
            (digits.size() >= 3 && search_->digits[i].contains(digits)))
            found << i;
    return found;
}

TBuyerList::Match TBuyerList::Find(const TBuyerRef& Ref) const
{
    const int nameAt = at().name, innAt = at().inn;
    const QVector<int> named = byName_.value(Ref.Name);
    const QString inn = Ref.Inn.trimmed();
    if (inn == kNoInn) {
        // Of several namesakes without an INN the first is taken. If none is left, say because the
        // buyer was given an INN since, the search goes on by name below.
        for (int i : named)
            if (rows_[i].value(innAt).trimmed().isEmpty())
                return {i, {i}};
    } else if (!inn.isEmpty()) {
        // Several records may share an INN and KPP: the exact name picks among them, and otherwise
        // the first stands, so a buyer renamed in the register is still found.
        const QVector<int> same = byInnKpp_.value(innKppKey(inn, Ref.Kpp));
        for (int i : same)
            if (rows_[i].value(nameAt) == Ref.Name)
                return {i, {i}};
        if (!same.isEmpty())
            return {same.front(), {same.front()}};
    }
    // By the name: an older row, or one whose buyer's INN was changed by hand in the register.
    if (named.size() == 1)
        return {named.front(), named};
    // No namesake gives an empty Candidates, which means not found; two or more make the match
    // ambiguous. A row with an INN the list does not hold can end here too.
    return {-1, named};
}
