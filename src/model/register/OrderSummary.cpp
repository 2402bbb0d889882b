/*
 * Folds order rows into one entry per code and number and hands them out with the latest saved
 * first. Entries are sorted by a growing place, and a second container finds an order's place from
 * its key, so the two have to change in step. Rows enter through Add, on a full reload or after a
 * save; a change of the entries drops the cached list, which Latest then builds again.
 */
#include "register/OrderSummary.h"

#include "platform/Formats.h"
#include "register/BuyerSearch.h"
#include "register/OrderRow.h"

#include <QSet>

QVector<TOrderSummary> SummarizeOrders(const QVector<QStringList>& Rows)
{
    TOrderSummaries summaries;
    summaries.Reset(Rows);
    return summaries.Latest();
}

void TOrderSummaries::Reset(const QVector<QStringList>& Rows)
{
    byPlace_.clear();
    placeOf_.clear();
    next_ = 0;
    latestKnown_ = false;
    for (const QStringList& row : Rows)
        Add(row);
}

void TOrderSummaries::Written(const QVector<QStringList>& Rows)
{
    for (const QStringList& row : Rows)
        Add(row);
}

// An order not found leaves the cached list valid. next_ is not lowered, so a freed place stays
// unused until Reset.
void TOrderSummaries::Deleted(const QString& Code, const QString& Number)
{
    const auto found = placeOf_.find({Code, Number});
    if (found == placeOf_.end())
        return;
    latestKnown_ = false;
    byPlace_.remove(found.value());
    placeOf_.erase(found);
}

void TOrderSummaries::Add(const QStringList& row)
{
    using namespace order_row;
    const QString& code = row.value(kCode);
    if (code.isEmpty())
        return;
    const Key key{code, row.value(kNumber)};
    latestKnown_ = false;
    auto found = placeOf_.find(key);
    TOrderSummary* o = nullptr;
    if (found == placeOf_.end()) {
        placeOf_.insert(key, next_);
        // kNoInn is left out of the search key alone; BuyerInn keeps it, since BuyerLabelsOf tells
        // "без ИНН" from "ИНН не записан" by it.
        const QString inn = row.value(kBuyerInn) == kNoInn ? QString() : row.value(kBuyerInn);
        o = &byPlace_
                 .insert(next_++, {row.value(kNumber), ShownDate(row.value(kDate)), row.value(kBuyer), code, 0, 0, {},
                                   {}, true, SearchKey(row.value(kBuyer) + '\n' + inn + '\n' + row.value(kBuyerKpp)),
                                   row.value(kBuyerInn), row.value(kBuyerKpp)})
                 .value();
    } else if (found.value() == next_ - 1) {
        o = &byPlace_[found.value()];  // the order's rows follow one another: it stays last
    } else {
        // An order saved again stands at the end of the sheet: its entry moves to the end.
        TOrderSummary moved = byPlace_.take(found.value());
        // With places 0 to 2 taken, a row for the order at 0 moves its entry to 3; that order's
        // following rows then find it last.
        found.value() = next_;
        o = &byPlace_.insert(next_++, moved).value();
    }
    ++o->Lines;
    // Only what the total needs is read here: the list reads every row of the register.
    qint32 amount = 0;
    double price = 0;
    const bool counted = ParseWhole(row.value(kAmount), amount) && amount >= 0;
    // An unreadable or negative amount still adds a 0, which keeps LineAmounts in step with the
    // order's rows. LineSums grows only when amount and price both read: 3 at 10.5 adds 31.5.
    o->LineAmounts << (counted ? quint32(amount) : 0u);
    if (counted && ParseReal(row.value(kPrice), price)) {
        o->Total += double(amount) * price;
        o->LineSums << double(amount) * price;
    } else
        o->TotalKnown = false;
}

QVector<TOrderSummary> TOrderSummaries::Latest() const
{
    if (latestKnown_)
        return latest_;
    latest_.clear();
    latest_.reserve(byPlace_.size());
    for (auto it = byPlace_.cend(); it != byPlace_.cbegin();)
        latest_.push_back(*--it);
    latestKnown_ = true;
    return latest_;
}

int TOrderSummaries::Lines(const QString& Code, const QString& Number) const
{
    const auto found = placeOf_.find({Code, Number});
    return found == placeOf_.end() ? 0 : byPlace_.value(found.value()).Lines;
}

QStringList BuyerLabelsOf(const QVector<TOrderSummary>& Orders)
{
    QHash<QString, QSet<QString>> buyersOf;  // a name, and the INN/KPP of the orders under it
    for (const TOrderSummary& o : Orders)
        buyersOf[o.Buyer].insert(o.BuyerInn + '/' + o.BuyerKpp);
    QStringList labels;
    labels.reserve(Orders.size());
    for (const TOrderSummary& o : Orders) {
        QString label = o.Buyer;
        // An older order without INN and KPP counts as a pair of its own, so beside a newer order
        // of the same name it makes both show details.
        if (buyersOf.value(o.Buyer).size() > 1) {
            QStringList told;
            if (!o.BuyerInn.isEmpty() && o.BuyerInn != kNoInn)
                told << "ИНН " + o.BuyerInn;
            if (!o.BuyerKpp.isEmpty())
                told << "КПП " + o.BuyerKpp;
            label += " — " + (told.isEmpty() ? QString(o.BuyerInn == kNoInn ? "без ИНН" : "ИНН не записан") : told.join(", "));
        }
        labels << label;
    }
    return labels;
}
