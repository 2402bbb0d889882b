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
    ServerError(const QString& Text, bool Lost, const QString& SqlState = QString(), bool Unanswered = false)
        : AppError(Text), lost_(Lost), sqlState_(SqlState), unanswered_(Unanswered)
    {
    }
    bool Lost() const { return lost_; }
    // The server did not answer in time (the connection was given up, so Lost is true too).
    bool Unanswered() const { return unanswered_; }
    // The server's five-character code of the failure; empty when it gave none.
    const QString& SqlState() const { return sqlState_; }

private:
    bool lost_;
    QString sqlState_;
    bool unanswered_;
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

    // Runs one statement; NULL reads as an empty text. Raises ServerError. LimitMs: how long the
    // answer is waited for before the connection is given up.
    Rows Query(const QString& Sql, const QStringList& Params = {}, int LimitMs = kAnswerLimitMs);
    // A query whose cells pass through Cell (the column, the text the server sent) as they are
    // made, once for cells met lately in their column; Cell may run on two threads at once.
    // Keys given: the first column, a whole number, is added to Keys instead of to the rows (the
    // rows' keys, read without a text made and dropped for each), Cell's columns counted after it.
    using CellText = std::function<QString(int Column, QString Text)>;
    Rows QueryAs(const QString& Sql, const QStringList& Params, const CellText& Cell, QVector<qint64>* Keys = nullptr);
    void Execute(const QString& Sql, const QStringList& Params = {}) { Query(Sql, Params); }
    // Runs Body between BEGIN and COMMIT; whatever Body raises rolls the whole back first.
    void Transaction(const std::function<void()>& Body);
    // Ends the open transaction without keeping anything of it; never raises (a lost connection
    // has dropped it already).
    void Rollback() noexcept;

    // A setting of the session (a custom one, "orderdesk.manager"), made now and again on every
    // new connection.
    void Remember(const QString& Setting, const QString& Value);

    // A call is under way (the windows' events are handled while it waits): a second one from the
    // same thread is refused, since the connection can carry one at a time.
    bool Busy() const { return busy_; }
    // Why a call made meanwhile is refused.
    static QString BusyRefusal();

    // The connection was lost; Reconnect makes a new one (raises ServerError when it cannot).
    bool Broken() const;
    void Reconnect();

    // The server as the manager knows it, for messages: host (or socket folder), port, database.
    QString Describe() const;

    // Why a connection string cannot be used ("" when it can): it does not parse, or it carries
    // a password or another secret.
    static QString Refusal(const QString& ConnInfo);

    // Called while a call waits for the server, about ten times a second, with how long it has
    // waited and the longest the manager may wait in all (what follows a failed call included),
    // on the thread that waits; once more with -1 when the wait is over. The windows' hook keeps
    // them painted and says that the server does not answer. One for the process.
    using WaitHook = std::function<void(int WaitedMs, int BoundMs)>;
    static void SetWaitHook(WaitHook Hook);
    // The next call, when it fails for want of an answer, is followed by waits of up to Ms more
    // (a check of what became of it): the wait's bound says so.
    void SetFollowUpMs(int Ms) { followUpMs_ = Ms; }
    // How long a call waits for the server's answer, and a connection for the server, before
    // the connection is given up and the action fails.
    static constexpr int kAnswerLimitMs = 20000;
    static constexpr int kConnectLimitMs = 10000;
    // How long a session may stay inside a transaction without a word before the server ends it,
    // freeing what it held.
    static constexpr int kIdleLimitMs = 10000;

private:
    Rows Answer(const QString& Sql, const QStringList& Params, int LimitMs, const CellText& Cell,
                QVector<qint64>* Keys = nullptr);
    void Open();
    // Waits until the server's socket is ready for Events, calling the hook (with FollowUpMs
    // counted into the bound it says); false when the limit passed first.
    bool Await(short Events, qint64 StartedMs, int LimitMs, int FollowUpMs = 0);
    // The server did not answer in time: the connection is dropped, the action fails.
    [[noreturn]] void GiveUp(const QString& What, int LimitMs);
    // Context: the server's account of where the statement was (a lock it waited for).
    [[noreturn]] void Fail(const QString& What, const QString& SqlState, const QString& Context = QString());

    QString connInfo_;
    pg_conn* conn_ = nullptr;
    QVector<QPair<QString, QString>> remembered_;
    // What the server or libpq said beside the answer (notices, warnings) during the last call:
    // it goes into the message when the call fails, instead of to the standard error.
    QStringList notices_;
    // The statement under way, and how long the session had been silent inside a transaction
    // before it: the server ends such a session after kIdleLimitMs.
    QString sql_;
    qint64 silentInTransactionMs_ = 0;
    qint64 lastAnswerMs_ = 0;
    int followUpMs_ = 0;
    bool busy_ = false;
};

}  // namespace server
