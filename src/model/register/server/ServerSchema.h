#pragma once

#include <QStringList>

namespace server {
class Connection;
}

// The register's tables on the server mirror the workbook's sheets, every value kept as the text
// the sheet keeps: buyers (their row number and the sheet's 20 columns), order_lines (the 13
// columns, in the order they were written) and order_counter (the counter's text); since version 2
// also order_lines_state and order_lines_changes, which let a program read only the order rows
// that changed since it read them last.
namespace server_schema {

// The columns in the sheets' order.
extern const QStringList kBuyerColumns;
extern const QStringList kOrderColumns;

// The schema this program works with; newer ones it refuses.
constexpr int kVersion = 3;

// Creates the tables on first connection, or brings an older schema up to Version (kVersion
// unless a test stops at an older one), in one transaction that two programs starting at once
// take in turn. Raises ServerError or, for a schema newer than this program, AppError.
void Prepare(server::Connection& Connection, int Version = kVersion);

}  // namespace server_schema
