#pragma once

#include <QStringList>
#include <QVector>

namespace server {
class Connection;
}

// The register's tables on the server mirror the workbook's sheets, every value kept as the text
// the sheet keeps: buyers (their row number and the sheet's 20 columns), order_lines (the 13
// columns, in the order they were written) and order_counter (the counter's text); since version 2
// also order_lines_state and order_lines_changes, which let a program read only the order rows
// that changed since it read them last; since version 4 products (the catalogue, with the key
// the program makes of each entry) and products_state; since version 5 the buyer's INN and KPP on
// order_lines; since version 7 managers (accounts of their own, and who may change others'
// orders) and trace (what was there before each change, who made it and when).
namespace server_schema {

// The columns in the sheets' order.
extern const QStringList kBuyerColumns;
extern const QStringList kOrderColumns;
// The catalogue's columns in the sheet's order.
extern const QStringList kProductColumns;
// The products table's columns: the key, the catalogue's columns, the revision.
QStringList ProductTableColumns();

// Rows of bound parameters ($1, $2 …) for a multi-row INSERT of `count` rows of `width` values.
QString ValueRows(int count, int width);
// Inserts rows of texts in as few statements as the server's limit on parameters allows;
// OnConflict, when given, ends each statement.
void InsertRows(server::Connection& Connection, const QString& Table, const QStringList& Columns,
                const QVector<QStringList>& Rows, const QString& OnConflict = QString());

// The schema this program works with; newer ones it refuses.
constexpr int kVersion = 7;

// What an account finds on the server before it uses the register.
struct TFound {
    QString account;        // the server's name of the account
    bool mayWrite = false;  // it may change the register (and make its tables when there are none)
    int version = 0;        // the version of the program's tables there; 0: none
    // Why the register cannot be used from this account as it stands, in words; empty when it can.
    QString refusal;
};
TFound Look(server::Connection& Connection);

// The columns for a SELECT from tables of Version: a column added after it reads empty.
QStringList ColumnsAsOf(const QStringList& Columns, int Version);

// Creates the tables on first connection, or brings an older schema up to Version (kVersion
// unless a test stops at an older one), in one transaction that two programs starting at once
// take in turn; an account that may only read leaves an older schema as it is. Gives what the
// account found, the version then in force. Raises ServerError, or AppError with the refusal
// (a schema newer than this program, tables of another program under the same names, tables
// this account may neither make nor bring up to date).
TFound Prepare(server::Connection& Connection, int Version = kVersion);

}  // namespace server_schema
