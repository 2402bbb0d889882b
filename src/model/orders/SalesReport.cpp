#include "orders/SalesReport.h"

#include "platform/Formats.h"
#include "register/Catalogue.h"
#include "register/OrderRow.h"

#include <QHash>

#include <algorithm>

namespace sales {

namespace {

// Order row: number, date, buyer, article, name, power, hopper, amount, unit, price, ignition,
// maker, code.
enum { kNumber = 0, kDate = 1, kBuyer = 2, kArticle = 3, kName = 4, kAmount = 7, kPrice = 9, kCode = 12 };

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

TFacts Read(const QVector<QStringList>& OrderRows, const std::function<QString(int)>& ManagerName,
            const TBuyerList* Buyers)
{
    TFacts facts;
    facts.lines.reserve(OrderRows.size());
    // Dates, buyers and products repeat over thousands of rows: each distinct text is read once.
    QHash<QString, qint32> days;
    QHash<QPair<QString, QString>, qint32> orders;
    QVector<qint32> managerOfOrder;
    QHash<int, qint32> managers;
    QHash<QString, qint32> buyers;  // by name
    QHash<int, qint32> listed;      // by their place in Buyers
    QHash<QPair<QString, QString>, qint32> asTyped;  // article and name as they stand
    QHash<QString, qint32> products;                 // by catalogue key
    orders.reserve(OrderRows.size() / 2);
    qint32 firstDay = 0, lastDay = 0;
    // The rows of one order stand together and share its date and buyer: the row before is the
    // order's when its code and number are the same, and what was found for it stands.
    const QStringList* previous = nullptr;
    TLine order;
    for (const QStringList& row : OrderRows) {
        if (row.size() <= kCode)
            continue;
        const QString& code = row[kCode];
        if (code.isEmpty() || row[kName].isEmpty())
            continue;  // not an order's line
        const bool sameOrder = previous && (*previous)[kCode] == code && (*previous)[kNumber] == row[kNumber] &&
                               (*previous)[kDate] == row[kDate] && (*previous)[kBuyer] == row[kBuyer];
        if (!sameOrder) {
            previous = nullptr;
            auto day = days.constFind(row[kDate]);
            if (day == days.constEnd()) {
                QDate date;
                day = days.insert(row[kDate], ParseDate(row[kDate], date) ? qint32(date.toJulianDay()) : 0);
            }
            order.day = *day;
            if (order.day == 0) {
                ++facts.unreadable;
                continue;
            }
            const QString& number = row[kNumber];
            const auto key = qMakePair(code, number);
            auto found = orders.constFind(key);
            if (found == orders.constEnd()) {
                found = orders.insert(key, static_cast<qint32>(managerOfOrder.size()));
                const int manager = order_row::ManagerOf(code, number);
                managerOfOrder << intern(managers, manager, [&] {
                    if (manager < 0)
                        return QStringLiteral("—");
                    const QString name = ManagerName ? ManagerName(manager) : QString();
                    return name.isEmpty() ? QString::number(manager) : QString("%1 — %2").arg(manager).arg(name);
                }, facts.managers);
            }
            order.order = *found;
            order.manager = managerOfOrder[*found];
            if (Buyers) {
                // The buyer the order points at, namesakes apart; one not found stands by name.
                const int at = Buyers->Find(OrderBuyerOf(row)).Index;
                order.buyer = at < 0 ? intern(buyers, row[kBuyer], [&] { return row[kBuyer]; }, facts.buyers)
                                     : intern(listed, at, [&] { return Buyers->Label(at); }, facts.buyers);
            } else {
                order.buyer = intern(buyers, row[kBuyer], [&] { return row[kBuyer]; }, facts.buyers);
            }
            previous = &row;
        }
        double price = 0;
        qint32 amount = 0;
        if (!ParseReal(row[kPrice], price) || !ParseWhole(row[kAmount], amount)) {
            ++facts.unreadable;
            continue;
        }
        TLine line = order;
        line.quantity = amount;
        line.sum = amount * price;
        const auto typed = qMakePair(row[kArticle], row[kName]);
        auto product = asTyped.constFind(typed);
        if (product == asTyped.constEnd()) {
            const qint32 id = intern(products, catalogue::KeyOf(typed.first, typed.second), [&] {
                return typed.first.isEmpty() ? typed.second : typed.first + " " + typed.second;
            }, facts.products);
            product = asTyped.insert(typed, id);
        }
        line.product = *product;
        firstDay = firstDay == 0 ? line.day : std::min(firstDay, line.day);
        lastDay = std::max(lastDay, line.day);
        facts.lines << line;
    }
    if (firstDay > 0) {
        facts.first = QDate::fromJulianDay(firstDay);
        facts.last = QDate::fromJulianDay(lastDay);
    }
    return facts;
}

QString MonthName(const QDate& Month)
{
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
    static const char* const groupings[] = {"по месяцам", "по менеджерам", "по покупателям", "по товарам"};
    return QString("Продажи с %1 по %2, %3").arg(FormatShortDate(From), FormatShortDate(To), groupings[int(By)]);
}

TReport Build(const TFacts& Facts, const QDate& From, const QDate& To, Grouping By, int Top)
{
    TReport report;
    const qint32 from = static_cast<qint32>(From.toJulianDay());
    const qint32 to = static_cast<qint32>(To.toJulianDay());
    if (!From.isValid() || !To.isValid() || from > to)
        return report;
    const QDate firstMonth(From.year(), From.month(), 1);
    int groups = 0;
    switch (By) {
    case Grouping::Month:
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
    qint32 lastCounted = -1;
    for (const TLine& line : Facts.lines) {
        if (line.day < from || line.day > to)
            continue;
        int group = 0;
        switch (By) {
        case Grouping::Month: {
            const QDate date = QDate::fromJulianDay(line.day);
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
        std::stable_sort(sold.begin(), sold.end(), [](const TRow& a, const TRow& b) { return a.sum > b.sum; });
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

std::pair<QDate, QDate> PeriodOf(Period Which, const QDate& Today)
{
    const QDate month(Today.year(), Today.month(), 1);
    switch (Which) {
    case Period::ThisMonth:
        return {month, month.addMonths(1).addDays(-1)};
    case Period::LastMonth:
        return {month.addMonths(-1), month.addDays(-1)};
    case Period::Quarter: {
        const QDate quarter(Today.year(), (Today.month() - 1) / 3 * 3 + 1, 1);
        return {quarter, quarter.addMonths(3).addDays(-1)};
    }
    case Period::Year:
        return {QDate(Today.year(), 1, 1), QDate(Today.year(), 12, 31)};
    }
    return {Today, Today};
}

}  // namespace sales
