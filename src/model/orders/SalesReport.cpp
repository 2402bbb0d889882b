/*
 * Turns the register's order rows into compact lines and sums those lines into sales reports.
 * Follow does as little as it can: nothing for the list it already holds, otherwise FollowChanges,
 * with ReadWhole as the fallback; both read rows through Add. Add replaces texts with small ids
 * that index the label lists in TFacts, so the id tables in Reading and the facts are kept or
 * reset together. Build works from those ids and the days, and puts the labels on at the end.
 */
#include "orders/SalesReport.h"

#include "platform/Formats.h"
#include "catalogue/Catalogue.h"
#include "register/OrderRow.h"

#include <QHash>

#include <algorithm>

namespace sales {

namespace {

using namespace order_row;

// Gives a key its id, which is its label's position in labels. The id comes from the size of
// labels, not of ids, so two tables can share one label list without clashing, as buyers and
// listed do. The label is built only when the key is new.
template <class Key>
qint32 intern(QHash<Key, qint32>& ids, const Key& key, const std::function<QString()>& label, QStringList& labels)
{
    const auto found = ids.constFind(key);
    if (found != ids.constEnd())
        return *found;
    const qint32 id = static_cast<qint32>(labels.size());
    ids.insert(key, id);
    labels << label();
    return id;
}

}  // namespace

// What one pass over rows needs to read a row: each distinct text read once, its id kept.
struct TFollower::Reading {
    // Date text to Julian day; 0 marks a text that did not parse, so a bad date is parsed once
    // too.
    QHash<QString, qint32> days;
    QHash<QPair<QString, QString>, qint32> orders;
    // Indexed by order id; its size is the next free order id, so an entry in orders and one here
    // are added together.
    QVector<qint32> managerOfOrder;
    QHash<int, qint32> managers;
    QHash<QString, qint32> buyers;  // by name
    QHash<int, qint32> listed;      // by their place in the buyers' list
    QHash<QPair<QString, QString>, qint32> asTyped;  // article and name as they stand
    QHash<QString, qint32> products;                 // by catalogue key
    // The rows of one order stand together and share its date and buyer: the row before is the
    // order's when its code and number are the same, and what was found for it stands.
    const QStringList* previous = nullptr;
    // Day, order, manager and buyer of the order being read. Add copies it for a row and fills in
    // product, quantity and sum.
    TLine order;
};

TFollower::TFollower(std::function<QString(int)> ManagerName, std::optional<TBuyerList> Buyers)
    : managerName_(std::move(ManagerName)), buyers_(std::move(Buyers)), reading_(std::make_unique<Reading>())
{
}

// Defined here, where Reading is complete: unique_ptr cannot delete the type from its forward
// declaration in the header.
TFollower::~TFollower() = default;

qint32 TFollower::Add(const QStringList& row)
{
    Reading& r = *reading_;
    if (row.size() <= kCode)
        return kNoLine;
    const QString& code = row[kCode];
    if (code.isEmpty() || row[kName].isEmpty())
        return kNoLine;  // not an order's line
    const QStringList* previous = r.previous;
    const bool sameOrder = previous && (*previous)[kCode] == code && (*previous)[kNumber] == row[kNumber] &&
                           (*previous)[kDate] == row[kDate] && (*previous)[kBuyer] == row[kBuyer];
    // Cleared until this row's order part is known to be good. A row that leaves at the unreadable
    // date below must not lend its half-filled order to the next one.
    r.previous = nullptr;
    if (!sameOrder) {
        auto day = r.days.constFind(row[kDate]);
        if (day == r.days.constEnd()) {
            QDate date;
            day = r.days.insert(row[kDate], ParseDate(row[kDate], date) ? qint32(date.toJulianDay()) : 0);
        }
        r.order.day = *day;
        if (r.order.day == 0) {
            ++facts_.unreadable;
            return kUnreadable;
        }
        const QString& number = row[kNumber];
        const auto key = qMakePair(code, number);
        auto found = r.orders.constFind(key);
        if (found == r.orders.constEnd()) {
            found = r.orders.insert(key, static_cast<qint32>(r.managerOfOrder.size()));
            const int manager = order_row::ManagerOf(code, number);
            // Runs once per new order, and the name is asked for once per manager number. The
            // label then stays until ReadWhole starts afresh. A negative number gives "—", an
            // unknown name the bare number.
            r.managerOfOrder << intern(r.managers, manager, [&] {
                if (manager < 0)
                    return QStringLiteral("—");
                const QString name = managerName_ ? managerName_(manager) : QString();
                return name.isEmpty() ? QString::number(manager) : QString("%1 — %2").arg(manager).arg(name);
            }, facts_.managers);
        }
        r.order.order = *found;
        r.order.manager = r.managerOfOrder[*found];
        if (buyers_) {
            // The buyer the order points at, namesakes apart; one not found stands by name.
            const int at = buyers_->Find(OrderBuyerOf(row)).Index;
            r.order.buyer = at < 0 ? intern(r.buyers, row[kBuyer], [&] { return row[kBuyer]; }, facts_.buyers)
                                   : intern(r.listed, at, [&] { return buyers_->Label(at); }, facts_.buyers);
        } else {
            r.order.buyer = intern(r.buyers, row[kBuyer], [&] { return row[kBuyer]; }, facts_.buyers);
        }
    }
    double price = 0;
    qint32 amount = 0;
    if (!ParseReal(row[kPrice], price) || !ParseWhole(row[kAmount], amount)) {
        ++facts_.unreadable;
        // Only the price or the amount failed; the order part is sound, so the next row of the
        // same order may still reuse it.
        r.previous = &row;
        return kUnreadable;
    }
    r.previous = &row;
    TLine line = r.order;
    line.quantity = amount;
    line.sum = amount * price;
    // Two steps: the exact pair of texts leads straight to an id, and only a pair not seen before
    // has its catalogue key computed. Different spellings with one key share a product, labelled
    // as the first one met was written.
    const auto typed = qMakePair(row[kArticle], row[kName]);
    auto product = r.asTyped.constFind(typed);
    if (product == r.asTyped.constEnd()) {
        const qint32 id = intern(r.products, catalogue::KeyOf(typed.first, typed.second), [&] {
            return typed.first.isEmpty() ? typed.second : typed.first + " " + typed.second;
        }, facts_.products);
        product = r.asTyped.insert(typed, id);
    }
    line.product = *product;
    facts_.lines << line;
    return static_cast<qint32>(facts_.lines.size() - 1);
}

void TFollower::ReadWhole(const QVector<QStringList>& Rows)
{
    // Facts and id tables go together: an id kept from the old tables would point into label lists
    // that are now empty.
    facts_ = TFacts();
    *reading_ = Reading();
    facts_.lines.reserve(Rows.size());
    reading_->orders.reserve(Rows.size() / 2);
    lineOfRow_.clear();
    lineOfRow_.reserve(Rows.size());
    for (const QStringList& row : Rows)
        lineOfRow_ << Add(row);
}

// Brings the lines up to date from the rows kept. On false the facts are half changed, since drop
// may already have lowered the unreadable count, so the caller must follow with ReadWhole.
// Example: A B C D becoming A C D E keeps A, drops B, keeps C and D, and reads E.
bool TFollower::FollowChanges(const QVector<QStringList>& Rows)
{
    // A row kept from the last read shares its texts with it (the register hands out what it
    // kept): rows of the last read are matched in order, those not met again are gone, and the
    // new ones not met are read. Rows changed in place read as gone and new.
    const QVector<QStringList>& before = rows_;
    QVector<qint32> lineOfRow;
    lineOfRow.reserve(Rows.size());
    QVector<bool> goneLine(facts_.lines.size(), false);
    qsizetype i = 0, j = 0, gone = 0;
    // Undoes what Add did for a row: its line is marked for removal, or the unreadable count goes
    // down by one. A row with kNoLine left nothing to undo.
    const auto drop = [&](qsizetype row) {
        if (lineOfRow_[row] >= 0)
            goneLine[lineOfRow_[row]] = true;
        else if (lineOfRow_[row] == kUnreadable)
            --facts_.unreadable;
        ++gone;
    };
    QVector<qsizetype> fresh;
    while (j < Rows.size()) {
        // Compares the addresses of the rows' data, not their texts. rows_ still holds the old
        // rows, so their memory cannot have been reused for other ones.
        if (i < before.size() && before[i].constData() == Rows[j].constData()) {
            lineOfRow << lineOfRow_[i++];
            ++j;
            continue;
        }
        // The rest of the last read that is not met again is gone.
        while (i < before.size() && before[i].constData() != Rows[j].constData())
            drop(i++);
        if (i == before.size()) {
            // Met nowhere: new, with every row after it.
            for (; j < Rows.size(); ++j) {
                fresh << j;
                // A placeholder that keeps the positions in step with Rows; being negative, it
                // passes through the renumbering below and is replaced when Add reads the row.
                lineOfRow << kNoLine;
            }
        }
    }
    // Covers a list that ended early, its last rows removed. The limit that follows grows with the
    // list: for 10000 rows, more than 6000 gone and new together mean a whole read.
    while (i < before.size())
        drop(i++);
    // Reading most of it again costs what a whole read does.
    if (gone + fresh.size() > Rows.size() / 2 + 1000)
        return false;
    // The lines of the rows gone leave; the others move up.
    QVector<qint32> movedTo(facts_.lines.size(), kNoLine);
    qint32 kept = 0;
    for (qsizetype l = 0; l < facts_.lines.size(); ++l)
        if (!goneLine[l]) {
            movedTo[l] = kept;
            facts_.lines[kept++] = facts_.lines[l];
        }
    facts_.lines.resize(kept);
    for (qint32& line : lineOfRow)
        if (line >= 0)
            line = movedTo[line];
    // The first new row is looked up in full instead of being compared through a pointer into the
    // list of an earlier call.
    reading_->previous = nullptr;
    for (qsizetype f : fresh)
        lineOfRow[f] = Add(Rows[f]);
    lineOfRow_ = std::move(lineOfRow);
    return true;
}

// Tests for the same shared buffer, not equal content. An empty list never counts as followed.
bool TFollower::Follows(const QVector<QStringList>& Rows) const { return rows_.isSharedWith(Rows) && !rows_.isEmpty(); }

const TFacts& TFollower::Follow(const QVector<QStringList>& Rows)
{
    if (Follows(Rows))
        return facts_;
    if (rows_.isEmpty() || !FollowChanges(Rows))
        ReadWhole(Rows);
    // Holding this copy is what makes the address comparisons work: while it shares the rows, a
    // change made elsewhere detaches into new memory.
    rows_ = Rows;
    // The span of the dates, over what stands now.
    qint32 firstDay = 0, lastDay = 0;
    // Taken anew each time, because a line that has gone may have held the first or last date. Day
    // 0 means no line yet, and without lines both dates stay invalid.
    for (const TLine& line : facts_.lines) {
        firstDay = firstDay == 0 ? line.day : std::min(firstDay, line.day);
        lastDay = std::max(lastDay, line.day);
    }
    facts_.first = firstDay > 0 ? QDate::fromJulianDay(firstDay) : QDate();
    facts_.last = firstDay > 0 ? QDate::fromJulianDay(lastDay) : QDate();
    return facts_;
}

TFacts Read(const QVector<QStringList>& OrderRows, const std::function<QString(int)>& ManagerName,
            const TBuyerList* Buyers)
{
    TFollower follower(ManagerName, Buyers ? std::optional<TBuyerList>(*Buyers) : std::nullopt);
    // Returned by value: Follow gives a reference into the follower, which ends with this
    // function.
    return follower.Follow(OrderRows);
}

QString MonthName(const QDate& Month)
{
    // The standalone form is the nominative, "декабрь" and not "декабря"; it comes in lower case,
    // hence the capital put on below.
    QString name = RussianFormats().standaloneMonthName(Month.month(), QLocale::LongFormat);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name + " " + QString::number(Month.year());
}

QString ShortMonthName(const QDate& Month)
{
    QString name = RussianFormats().standaloneMonthName(Month.month(), QLocale::ShortFormat);
    if (name.endsWith('.'))
        name.chop(1);
    return name + " " + QString::number(Month.year());
}

QString ReportTitle(const QDate& From, const QDate& To, Grouping By)
{
    // In the order of Grouping's values, which index it; a new grouping needs its text at the same
    // place.
    static const char* const groupings[] = {"по месяцам", "по менеджерам", "по покупателям", "по товарам"};
    return QString("Продажи с %1 по %2, %3").arg(FormatShortDate(From), FormatShortDate(To), groupings[int(By)]);
}

TReport Build(const TFacts& Facts, const QDate& From, const QDate& To, Grouping By, int Top)
{
    TReport report;
    const qint32 from = static_cast<qint32>(From.toJulianDay());
    const qint32 to = static_cast<qint32>(To.toJulianDay());
    // An invalid date or a reversed period gives an empty report.
    if (!From.isValid() || !To.isValid() || from > to)
        return report;
    const QDate firstMonth(From.year(), From.month(), 1);
    int groups = 0;
    switch (By) {
    case Grouping::Month:
        // Counts calendar months with both ends: November 2025 to February 2026 is 12 + 2 - 11 + 1
        // = 4.
        groups = (To.year() - From.year()) * 12 + To.month() - From.month() + 1;
        break;
    case Grouping::Manager:
        groups = static_cast<int>(Facts.managers.size());
        break;
    case Grouping::Buyer:
        groups = static_cast<int>(Facts.buyers.size());
        break;
    case Grouping::Product:
        groups = static_cast<int>(Facts.products.size());
        break;
    }
    QVector<TRow> rows(groups);
    // An order's lines stand together: it counts once in a group when its first line there comes.
    QVector<qint32> lastOrder(groups, -1);
    // Counts orders for the whole report, apart from the groups. An order with lines of two
    // products adds one to each product's row but one here, so the rows' orders may add up to more
    // than the report's. Ids start at 0, so -1 matches none.
    qint32 lastCounted = -1;
    for (const TLine& line : Facts.lines) {
        if (line.day < from || line.day > to)
            continue;
        int group = 0;
        switch (By) {
        case Grouping::Month: {
            const QDate date = QDate::fromJulianDay(line.day);
            // Distance from the first month: with a period from November 2025, a January 2026 line
            // gets 12 + 1 - 11 = 2.
            group = (date.year() - firstMonth.year()) * 12 + date.month() - firstMonth.month();
            break;
        }
        case Grouping::Manager:
            group = line.manager;
            break;
        case Grouping::Buyer:
            group = line.buyer;
            break;
        case Grouping::Product:
            group = line.product;
            break;
        }
        TRow& row = rows[group];
        row.quantity += line.quantity;
        row.sum += line.sum;
        if (lastOrder[group] != line.order) {
            lastOrder[group] = line.order;
            ++row.orders;
        }
        report.quantity += line.quantity;
        report.sum += line.sum;
        if (line.order != lastCounted) {
            lastCounted = line.order;
            ++report.orders;
        }
    }
    switch (By) {
    case Grouping::Month:
        for (int i = 0; i < groups; ++i) {
            rows[i].label = MonthName(firstMonth.addMonths(i));
            rows[i].shortLabel = ShortMonthName(firstMonth.addMonths(i));
        }
        report.rows = rows;
        return report;
    case Grouping::Manager:
    case Grouping::Buyer:
    case Grouping::Product: {
        const QStringList& labels =
            By == Grouping::Manager ? Facts.managers : By == Grouping::Buyer ? Facts.buyers : Facts.products;
        QVector<TRow> sold;
        // Label lists cover all the facts, including groups with no line in this period and labels
        // whose lines have since gone; those are skipped.
        for (int i = 0; i < groups; ++i)
            if (rows[i].orders > 0) {
                rows[i].label = labels[i];
                sold << rows[i];
            }
        if (By == Grouping::Manager) {
            std::sort(sold.begin(), sold.end(), [](const TRow& a, const TRow& b) { return a.label < b.label; });
            report.rows = sold;
            return report;
        }
        // Stable, so groups with equal sums keep the order of their ids.
        std::stable_sort(sold.begin(), sold.end(), [](const TRow& a, const TRow& b) { return a.sum > b.sum; });
        // With Top 20 and 23 groups sold, the last 3 fold into a 21st row, "Остальные (3)". With
        // 20 or fewer there is no such row.
        if (sold.size() > Top) {
            TRow rest;
            rest.label = QString("Остальные (%1)").arg(sold.size() - Top);
            for (qsizetype i = Top; i < sold.size(); ++i) {
                rest.orders += sold[i].orders;
                rest.quantity += sold[i].quantity;
                rest.sum += sold[i].sum;
            }
            sold.resize(Top);
            sold << rest;
        }
        report.rows = sold;
        return report;
    }
    }
    return report;
}

// Both dates belong to the period, as Build expects. Month ends are found as the day before the
// next first, which takes care of month lengths, leap years and the step from January back to
// December.
std::pair<QDate, QDate> PeriodOf(Period Which, const QDate& Today)
{
    const QDate month(Today.year(), Today.month(), 1);
    switch (Which) {
    case Period::ThisMonth:
        return {month, month.addMonths(1).addDays(-1)};
    case Period::LastMonth:
        return {month.addMonths(-1), month.addDays(-1)};
    case Period::Quarter: {
        // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7,
        // so the period is 1 July to 30 September.
        const QDate quarter(Today.year(), (Today.month() - 1) / 3 * 3 + 1, 1);
        return {quarter, quarter.addMonths(3).addDays(-1)};
    }
    case Period::Year:
        return {QDate(Today.year(), 1, 1), QDate(Today.year(), 12, 31)};
    }
    return {Today, Today};
}

}  // namespace sales
