#pragma once

#include "platform/AppError.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct pg_conn;

namespace server {

// A failure met on the database server, in words for the manager. Lost: the connection is gone
// (server restarted, network down); the next use connects again.
class ServerError : public AppError {
public:
    ServerError(const QString& Text, bool Lost, const QString& SqlState = QString())
        : AppError(Text), lost_(Lost), sqlState_(SqlState)
    {
    }
    bool Lost() const { return lost_; }
    // The server's five-character code of the failure; empty when it gave none.
    const QString& SqlState() const { return sqlState_; }

private:
    bool lost_;
    QString sqlState_;
};

// One connection to a PostgreSQL server, texts in and out. Parameters are always bound, never
// spliced into the statement. Not shared between threads at the same moment.
class Connection {
public:
    using Rows = QVector<QStringList>;

    // Connects with a libpq connection string ("host=… dbname=…", "service=…" or a
    // postgresql:// address). Credentials come from where libpq finds them (~/.pgpass, a service
    // file, the system account); a password written into the string is refused. Raises
    // ServerError naming the server and the cause.
    explicit Connection(const QString& ConnInfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement; NULL reads as an empty text. Raises ServerError.
    Rows Query(const QString& Sql, const QStringList& Params = {});
    void Execute(const QString& Sql, const QStringList& Params = {}) { Query(Sql, Params); }
    // Runs Body between BEGIN and COMMIT; whatever Body raises rolls the whole back first.
    void Transaction(const std::function<void()>& Body);
    // Ends the open transaction without keeping anything of it; never raises (a lost connection
    // has dropped it already).
    void Rollback() noexcept;

    // The connection was lost; Reconnect makes a new one (raises ServerError when it cannot).
    bool Broken() const;
    void Reconnect();

    // The server as the manager knows it, for messages: host (or socket folder), port, database.
    QString Describe() const;

    // Why a connection string cannot be used ("" when it can): it does not parse, or it carries
    // a password.
    static QString Refusal(const QString& ConnInfo);

private:
    void Open();
    [[noreturn]] void Fail(const QString& What, const QString& SqlState);

    QString connInfo_;
    pg_conn* conn_ = nullptr;
};

}  // namespace server
