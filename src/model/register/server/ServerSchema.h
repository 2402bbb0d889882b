#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QVector>

#include "server/ServerConnection.h"

// The register's tables on the server mirror the workbook's sheets, every value kept as the text
// the sheet keeps: buyers (their row number and the sheet's 20 columns), order_lines (the 13
// columns, in the order they were written) and order_counter (the counter's text); since version 2
// also order_lines_state and order_lines_changes, which let a program read only the order rows
// that changed since it read them last; since version 4 products (the catalogue, with the key
// the program makes of each entry) and products_state; since version 5 the buyer's INN and KPP on
// order_lines; since version 7 managers (accounts of their own, and who may change others'
// orders) and trace (what was there before each change, who made it and when); since version 8
// numbers and dates typed (order_lines' number, date, amount, price and first ignition; the
// catalogue's prices; the counter), a text that does not read as one kept in the row's jsonb
// column `unread`; since version 9 payments (typed, one row per part of a bank document) and
// payments_state; since version 10 shipments (one row per order line shipped) and shipments_state.
// The program reads every column as the text it writes.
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
// The schema this program works with; newer ones it refuses.
constexpr int kVersion = 10;

// Inserts rows of texts in as few statements as the server's limit on parameters allows, typed
// columns of tables of Version taking what reads; OnConflict, when given, ends each statement.
void InsertRows(server::Connection& Connection, const QString& Table, const QStringList& Columns,
                const QVector<QStringList>& Rows, const QString& OnConflict = QString(), int Version = kVersion);
// "column = value, …" for an UPDATE that writes the texts at Params (SQL expressions) into
// Columns of Table, typed as in Version.
QString WriteTexts(const QString& Table, const QStringList& Columns, const QStringList& Params, int Version = kVersion);
// The column of Table in Version as the text the program writes (an expression for a typed
// column or one added later, which reads empty).
QString TextOf(const QString& Table, const QString& Column, int Version);

// What an account finds on the server before it uses the register.
struct TFound {
    QString account;        // the server's name of the account
    bool mayWrite = false;  // it may change the register (and make its tables when there are none)
    int version = 0;        // the version of the program's tables there; 0: none
    // Why the register cannot be used from this account as it stands, in words; empty when it can.
    QString refusal;
    // Texts an upgrade made now to typed columns kept in `unread`, as they did not read as
    // numbers or dates; -1 when no such upgrade ran.
    qint64 keptAsText = -1;
};
TFound Look(server::Connection& Connection);

// A row of Table as the server's JSON has it (to_jsonb, of any version) in the texts TextOf
// reads.
QStringList TextsOf(const QString& Table, const QStringList& Columns, const QJsonObject& Row);
// "SELECT Columns FROM Table Rest" on tables of Version, every cell the text the program wrote
// (TextOf's), what did not read as its type as it was kept. Keys given: the first column (a
// whole number) is added to Keys instead of to the rows.
server::Connection::Rows ReadRows(server::Connection& Connection, const QString& Table, const QStringList& Columns,
                                  int Version, const QString& Rest, const QStringList& Params = {},
                                  QVector<qint64>* Keys = nullptr);

// Creates the tables on first connection, or brings an older schema up to Version (kVersion
// unless a test stops at an older one), in one transaction that two programs starting at once
// take in turn; an account that may only read leaves an older schema as it is. Gives what the
// account found, the version then in force. Raises ServerError, or AppError with the refusal
// (a schema newer than this program, tables of another program under the same names, tables
// this account may neither make nor bring up to date).
TFound Prepare(server::Connection& Connection, int Version = kVersion);

}  // namespace server_schema
