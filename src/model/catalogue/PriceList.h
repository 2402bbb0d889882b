#pragma once

#include "catalogue/Catalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace office {
class Office;
}

// A supplier's or the firm's price list loaded into the catalogue: its cells read, its columns
// matched by their headings, its rows added to the catalogue or written over the entries of their
// articles.
namespace price_list {

// Rows read so far and rows in all; false stops the reading (the manager pressed "Отмена").
using Progress = std::function<bool(qint64 Done, qint64 Total)>;

// Raised when Progress stopped the reading.
struct Cancelled {};

// The cells of the file's first sheet as texts, numbers as FormatGeneral writes them. A .csv file
// is read here (UTF-8 or Windows-1251, fields separated by ";", "," or tabs); .xls, .xlsx and .ods
// through Office. Raises AppError naming the file when it cannot be read, Cancelled when stopped.
QVector<QStringList> ReadFile(const QString& Path, const std::shared_ptr<office::Office>& Office,
                              const Progress& Progress);
// A .csv file's rows.
QVector<QStringList> ParseCsv(const QByteArray& Bytes, const Progress& Progress = {});

// Which catalogue column a heading names (catalogue::Column), -1 for none.
int FieldOfHeading(const QString& Heading);

// Where the headings are and which column gives which field.
struct TLayout {
    int headingRow = -1;          // index in the rows; -1 when no row reads as headings
    QVector<int> fieldOfColumn;   // catalogue::Column for each column, -1 for a column not taken
    // Both a name and a price are there: a catalogue can be made of the rows.
    bool Usable() const;
};
// The first of the top rows whose cells name at least two fields, among them a name or an
// article.
TLayout FindLayout(const QVector<QStringList>& Rows);

// What loading the rows would do.
struct TLoad {
    QVector<QStringList> entries;  // to put into the catalogue, each product once
    int added = 0;
    int updated = 0;
    int skipped = 0;
    int unchanged = 0;  // known entries the file gives as they are: left alone, dates too
    // "добавлено 120, обновлено 35, без изменений 8, пропущено 3: строки 17, 40, 41 — нет цены.
    // Округлено до копеек: строка 9"
    QString summary;
};
// The entries the rows below the headings make, against the catalogue Known: fields the file has
// no column for keep what a known entry had. Row numbers in the summary are the file's. Entries
// changed are dated When and signed by the manager Who.
TLoad Prepare(const QVector<QStringList>& Rows, const TLayout& Layout, const catalogue::TRows& Known,
              const QString& When, const QString& Who = QString());

}  // namespace price_list
