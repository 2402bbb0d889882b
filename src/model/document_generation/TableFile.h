#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace office {
class Office;
}

// A table written to a new spreadsheet file (.ods, .xlsx or .xls, as the name ends): the first
// row as headings in bold, then the rows; texts that read as numbers (prices, sums) are written as
// numbers, so that the manager can add them up. The file appears whole under its name or not at
// all. Raises AppError with the reason.
void WriteTableFile(const std::shared_ptr<office::Office>& Office, const QString& Path,
                    const QStringList& Headings, const QVector<QStringList>& Rows,
                    const QVector<int>& NumberColumns = {}, const QString& Title = QString());
