#pragma once

#include "register/BuyerSearch.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

// What was sold, from the order rows the register holds: each saved order once, as saved last
// (a new save replaces its rows; deleted lines were never saved), summed by month, manager, buyer
// or product over a period. The rows are read once into compact lines; each period or grouping is
// then a pass over those.
namespace sales {

// One saved line as the report counts it.
struct TLine {
    qint32 day = 0;      // the order's date, as a Julian day
    qint32 order = 0;    // the order (its code and number)
    qint32 manager = 0;  // index into TFacts::managers
    qint32 buyer = 0;    // index into TFacts::buyers
    qint32 product = 0;  // index into TFacts::products
    double quantity = 0;
    double sum = 0;      // quantity × price
};

struct TFacts {
    QVector<TLine> lines;
    QStringList managers;  // "7" or "7 — Иванов"; "—" for a code that names none
    QStringList buyers;
    QStringList products;  // "ZT-20 Котёл Zota 20", the name alone without an article
    // Rows left out because their date, quantity or price does not read.
    int unreadable = 0;
    QDate first, last;  // the dates of the earliest and the latest line
};

// The register's order rows as lines. ManagerName gives the name of a manager's number where the
// program knows it (empty where it does not). Buyers, when given, tells the buyers apart as the
// orders point at them (namesakes each with their INN and city); else a buyer is his name.
TFacts Read(const QVector<QStringList>& OrderRows, const std::function<QString(int Number)>& ManagerName = {},
            const TBuyerList* Buyers = nullptr);

// The facts of a register's order rows kept in step with them as they change: the rows a read
// shares with the last one (the register hands out what it kept) stand, and only the rows gone
// and the new ones are read; a change of most of them is read whole.
class TFollower {
public:
    TFollower(std::function<QString(int Number)> ManagerName = {}, std::optional<TBuyerList> Buyers = std::nullopt);
    ~TFollower();
    TFollower(const TFollower&) = delete;
    TFollower& operator=(const TFollower&) = delete;

    const TFacts& Follow(const QVector<QStringList>& OrderRows);
    // These rows are the ones followed last: Follow would give the facts as they stand.
    bool Follows(const QVector<QStringList>& OrderRows) const;

private:
    struct Reading;
    static constexpr qint32 kNoLine = -1;      // a row that is no order's line
    static constexpr qint32 kUnreadable = -2;  // a line left out: its date, quantity or price does not read
    // Reads one row into the facts; gives its line, or kNoLine or kUnreadable.
    qint32 Add(const QStringList& Row);
    void ReadWhole(const QVector<QStringList>& Rows);
    // False when so much changed that a whole read is as quick.
    bool FollowChanges(const QVector<QStringList>& Rows);

    std::function<QString(int)> managerName_;
    std::optional<TBuyerList> buyers_;
    std::unique_ptr<Reading> reading_;
    TFacts facts_;
    QVector<QStringList> rows_;   // the rows followed last
    QVector<qint32> lineOfRow_;   // each one's line in facts_.lines, or kNoLine, kUnreadable
};

enum class Grouping { Month, Manager, Buyer, Product };

struct TRow {
    QString label;
    QString shortLabel;  // for a chart's axis: "янв 2026" for a month; else the label
    int orders = 0;
    double quantity = 0;
    double sum = 0;
};

struct TReport {
    QVector<TRow> rows;
    int orders = 0;  // in the period, each once
    double quantity = 0;
    double sum = 0;
};

// The period's lines (both dates included) by Grouping: months in order (each month of the period,
// empty ones too); managers by number; buyers and products by sum, the largest first, the Top
// largest and the rest in one row "Остальные (N)".
TReport Build(const TFacts& Facts, const QDate& From, const QDate& To, Grouping By, int Top = 20);

// The periods the window offers, as of Today.
enum class Period { ThisMonth, LastMonth, Quarter, Year };
std::pair<QDate, QDate> PeriodOf(Period Which, const QDate& Today);

// "Декабрь 2026".
QString MonthName(const QDate& Month);
// "янв 2026": short enough for a chart's axis, with its year.
QString ShortMonthName(const QDate& Month);
// What a report holds, for its exports and picture: "Продажи с 01.01.2026 по 31.12.2026, по месяцам".
QString ReportTitle(const QDate& From, const QDate& To, Grouping By);

}  // namespace sales
