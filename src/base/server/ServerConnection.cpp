#include "server/ServerConnection.h"

#include <libpq-fe.h>

#include <memory>
#include <optional>

namespace server {

namespace {

// libpq's messages run over lines with tabs; one line reads better in a box.
QString trimmed(const char* text) { return QString::fromUtf8(text ? text : "").simplified(); }

// The keywords a connection string sets, with their values, in libpq's order; nothing (and why
// in `error`) when it does not parse.
std::optional<QVector<QPair<QByteArray, QString>>> parseConnInfo(const QString& connInfo, QString* error = nullptr)
{
    char* why = nullptr;
    PQconninfoOption* options = PQconninfoParse(connInfo.toUtf8().constData(), &why);
    if (!options) {
        if (error)
            *error = trimmed(why);
        PQfreemem(why);
        return std::nullopt;
    }
    QVector<QPair<QByteArray, QString>> set;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val)
            set << qMakePair(QByteArray(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return set;
}

// What a connection string says, without its secrets: fit for a message, where the server is
// named first.
QString describeConnInfo(const QString& connInfo)
{
    const auto set = parseConnInfo(connInfo);
    if (!set)
        return QString();
    static const QList<QByteArray> first = {"service", "host", "hostaddr", "port", "dbname", "user"};
    QStringList leading(first.size());
    QStringList rest;
    for (const auto& [key, value] : *set) {
        if (key == "password" || key == "sslpassword")
            continue;
        const QString part = QString("%1=%2").arg(QString::fromUtf8(key), value);
        const qsizetype at = first.indexOf(key);
        if (at >= 0)
            leading[at] = part;
        else
            rest << part;
    }
    leading.removeAll(QString());
    return (leading + rest).join(' ');
}

// The server's codes for a connection that is gone: class 08, and the server shutting down or
// starting up.
bool lostCode(const QString& state)
{
    return state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

}  // namespace

QString Connection::Refusal(const QString& ConnInfo)
{
    QString why;
    const auto set = parseConnInfo(ConnInfo, &why);
    if (!set)
        return QString("строка подключения не читается: %1").arg(why);
    for (const auto& [key, value] : *set)
        if (key == "password")
            return "в строке подключения записан пароль. Уберите его оттуда: пароль хранят в файле ~/.pgpass "
                   "(или в файле служб ~/.pg_service.conf), где его видит только владелец";
    return QString();
}

Connection::Connection(const QString& ConnInfo) : connInfo_(ConnInfo)
{
    const QString refusal = Refusal(ConnInfo);
    if (!refusal.isEmpty())
        throw ServerError(QString("Настройка подключения к серверу базы данных не годится: %1.").arg(refusal), false);
    Open();
}

Connection::~Connection()
{
    if (conn_)
        PQfinish(conn_);
}

QString Connection::Describe() const
{
    const QString what = describeConnInfo(connInfo_);
    return what.isEmpty() ? QString("«%1»").arg(connInfo_) : QString("«%1»").arg(what);
}

void Connection::Open()
{
    // Our defaults first, so that the manager's string overrides them; the text encoding last,
    // since every text here is UTF-8 whatever the string says.
    const QByteArray info = connInfo_.toUtf8();
    const char* keys[] = {"connect_timeout", "application_name", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "dbname", "client_encoding", nullptr};
    const char* values[] = {"10", "orderdesk", "30", "10", "3", info.constData(), "UTF8", nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_)
        throw ServerError(QString("Не удалось подключиться к серверу базы данных %1: не хватило памяти.").arg(Describe()),
                          true);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString why = trimmed(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw ServerError(QString("Не удалось подключиться к серверу базы данных %1: %2\n\nПроверьте, что сервер "
                                  "запущен и доступен с этого компьютера, и строку подключения (раздел [register], "
                                  "ключ connection файла options.ini).")
                              .arg(Describe(), why),
                          true);
    }
    // Another manager's action holds what this one needs for milliseconds; a wait much longer
    // than that means something is stuck, and the manager hears of it instead of a frozen window.
    Query("SET lock_timeout = '20s'");
}

void Connection::Transaction(const std::function<void()>& Body)
{
    Execute("BEGIN");
    try {
        Body();
        Execute("COMMIT");
    } catch (...) {
        Rollback();
        throw;
    }
}

void Connection::Rollback() noexcept
{
    if (Broken())
        return;
    PGresult* result = PQexec(conn_, "ROLLBACK");
    PQclear(result);
}

bool Connection::Broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

void Connection::Reconnect()
{
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    Open();
}

Connection::Rows Connection::Query(const QString& Sql, const QStringList& Params)
{
    if (!conn_)
        Reconnect();
    std::vector<QByteArray> bytes;
    bytes.reserve(Params.size());
    std::vector<const char*> values;
    values.reserve(Params.size());
    for (const QString& p : Params) {
        bytes.push_back(p.toUtf8());
        values.push_back(bytes.back().constData());
    }
    const QByteArray sql = Sql.toUtf8();
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(
        PQexecParams(conn_, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
        PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString state = result ? QString::fromLatin1(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) : QString();
        const QString why = result ? trimmed(PQresultErrorMessage(result.get())) : trimmed(PQerrorMessage(conn_));
        Fail(why.isEmpty() ? trimmed(PQerrorMessage(conn_)) : why, state);
    }
    Rows rows;
    const int n = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << QString::fromUtf8(PQgetvalue(result.get(), r, c), PQgetlength(result.get(), r, c));
        rows << row;
    }
    return rows;
}

void Connection::Fail(const QString& What, const QString& SqlState)
{
    if (PQstatus(conn_) == CONNECTION_BAD || lostCode(SqlState))
        throw ServerError(QString("Связь с сервером базы данных %1 потеряна: %2").arg(Describe(), What), true, SqlState);
    if (SqlState == "55P03")
        throw ServerError(QString("Сервер базы данных %1 слишком долго ждал, пока закончится действие другого "
                                  "менеджера с теми же данными.")
                              .arg(Describe()),
                          false, SqlState);
    throw ServerError(QString("Сервер базы данных %1 отказал: %2").arg(Describe(), What), false, SqlState);
}

}  // namespace server
