#pragma once

#include <QStringList>

namespace server {
class Connection;
}

// The register's tables on the server mirror the workbook's sheets, every value kept as the text
// the sheet keeps: buyers (their row number and the sheet's 20 columns), order_lines (the 13
// columns, in the order they were written) and order_counter (the counter's text).
namespace server_schema {

// The columns in the sheets' order.
extern const QStringList kBuyerColumns;
extern const QStringList kOrderColumns;

// The schema this program works with; newer ones it refuses.
constexpr int kVersion = 1;

// Creates the tables on first connection, or brings an older schema up to kVersion, in one
// transaction that two programs starting at once take in turn. Raises ServerError or, for a
// schema newer than this program, AppError.
void Prepare(server::Connection& Connection);

}  // namespace server_schema
