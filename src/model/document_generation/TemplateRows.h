#pragma once

#include <QString>

#include <memory>

namespace office {
class Office;
class Workbook;
}

// A paper whose rows go in above a marked row of its template (a manager may move it): a new
// workbook made from the template, and where the marked row is. Raises AppError naming the
// template (Kind: "акта сверки", "УПД") when it is missing or has no cell Marker (Row: what that row
// is, "строки оборотов").
struct TTemplateRows {
    std::unique_ptr<office::Workbook> book;
    int marked = 0;  // counted from 0
};
TTemplateRows OpenTemplateRows(office::Office& Office, const QString& Template, bool Visible, const QString& Kind,
                               const QString& Marker, const QString& Row);
