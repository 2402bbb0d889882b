#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Goods that left for a buyer against an order: one shipment of some of its lines, numbered within
// the calendar year of its date ("УПД № 12 от 17.12.2026"); an order may ship in parts.
struct TShipment {
    struct Line {
        int line = 0;  // the order's line, counted from 1 among its saved lines
        QString article;
        QString name;
        quint32 amount = 0;
        QString measure;
        bool operator==(const Line& o) const
        {
            return line == o.line && article == o.article && name == o.name && amount == o.amount &&
                   measure == o.measure;
        }
    };
    int number = 0;  // within the year of `date`; 0 until the register gives one
    QDate date;
    QString orderCode;
    QString orderNumber;
    QString consignee;  // where the goods go; empty: to the buyer
    QString basis;      // "Договор № 1171242 от 17.12.2026"
    QVector<Line> lines;
    QDateTime recordedAt;
    int recordedBy = 0;

    // The shipment's identity: its number and year.
    QString Identity() const;
    bool operator==(const TShipment& other) const;
};

// Where a row of the shipments sheet keeps what (counted from 0): one row per line shipped.
namespace shipment_row {

enum Column {
    kNumber = 0,
    kDate,
    kOrderCode,
    kOrderNumber,
    kLine,
    kArticle,
    kName,
    kAmount,
    kMeasure,
    kConsignee,
    kBasis,
    kRecordedAt,
    kRecordedBy,
    kColumns
};
inline const char* const kNames[kColumns] = {"number",  "shipped_on", "order_code", "order_number", "line",
                                              "article", "name",       "amount",     "measure",      "consignee",
                                              "basis",   "recorded_at", "recorded_by"};
const QStringList& Headings();
QString IdentityOf(const QStringList& Cells);

// A shipment's rows, one per line, in the forms the register keeps (dates dd.MM.yyyy).
QVector<QStringList> Rows(const TShipment& Shipment);
// The shipments rows keep, in the order of their first rows. Raises AppError naming the row
// (counted from 1 below the headings) and the column when a cell does not read.
QVector<TShipment> FromRows(const QVector<QStringList>& Rows);

}  // namespace shipment_row
