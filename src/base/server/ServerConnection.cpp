#include "server/ServerConnection.h"

#include "platform/WholeText.h"
#include "server/ServerWords.h"

#include <libpq-fe.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <locale.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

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
            *error = server_words::RussianLibpq(QString::fromUtf8(why ? why : "")).simplified();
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

// Keys whose values are secrets: a file anyone may read is no place for them.
bool isSecret(const QByteArray& key)
{
    return key == "password" || key == "sslpassword";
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
        if (isSecret(key))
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

std::mutex hookMutex;
Connection::WaitHook& waitHook()
{
    static Connection::WaitHook hook;
    return hook;
}

void callHook(int waitedMs, int boundMs = 0)
{
    Connection::WaitHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = waitHook();
    }
    if (hook)
        hook(waitedMs, boundMs);
}

qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// A flag up while its scope lasts, however the scope ends.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

// The hook hears that the wait is over however the call ends.
struct WaitEnds {
    bool waited = false;
    ~WaitEnds()
    {
        if (waited)
            callHook(-1);
    }
};

// libpq's own words (a refused connection, a lost one) in Russian, as the messages around them,
// whatever language the machine is set to, when the system has the Russian locale.
class RussianMessages {
public:
    RussianMessages()
    {
        static const locale_t russian = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ru_RU.UTF-8", locale_t(0));
        if (russian)
            previous_ = uselocale(russian);
    }
    ~RussianMessages()
    {
        if (previous_)
            uselocale(previous_);
    }
    RussianMessages(const RussianMessages&) = delete;
    RussianMessages& operator=(const RussianMessages&) = delete;

private:
    locale_t previous_ = locale_t(0);
};

// libpq says "no password supplied" when it skipped a password file that others may read, and
// says why only on the standard error, which the manager never sees.
QString passwordFileProblem(const QString& connInfo)
{
    // The file libpq reads: the string's passfile, else PGPASSFILE, else ~/.pgpass.
    QString path;
    if (const auto set = parseConnInfo(connInfo))
        for (const auto& [key, value] : *set)
            if (key == "passfile")
                path = value;
    const QByteArray env = qgetenv("PGPASSFILE");
    if (path.isEmpty())
        path = env.isEmpty() ? QDir::homePath() + "/.pgpass" : QString::fromLocal8Bit(env);
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return QString();
    return QString("\n\nФайл паролей «%1» могут читать другие пользователи этого компьютера, поэтому пароль из него "
                   "не берётся. Оставьте его только владельцу: chmod 600 %1")
        .arg(path);
}

}  // namespace

void Connection::SetWaitHook(WaitHook Hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    waitHook() = std::move(Hook);
}

bool Connection::Await(short events, qint64 startedMs, int limitMs, int followUpMs)
{
    for (;;) {
        const qint64 waited = nowMs() - startedMs;
        if (waited >= limitMs)
            return false;
        pollfd p{PQsocket(conn_), events, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(100, limitMs - waited)));
        if (ready > 0 || (ready < 0 && errno != EINTR) || p.fd < 0)
            return true;  // ready, or an error libpq will name
        callHook(int(nowMs() - startedMs), limitMs + followUpMs);
    }
}

void Connection::GiveUp(const QString& What, int limitMs)
{
    PQfinish(conn_);
    conn_ = nullptr;
    // What became of the action is for the caller to say: it knows what the action was.
    throw ServerError(QString("Сервер базы данных %1 не отвечает: %2 за %3 с.").arg(Describe(), What).arg(limitMs / 1000),
                      true, QString(), true);
}

QString Connection::Refusal(const QString& ConnInfo)
{
    QString why;
    const auto set = parseConnInfo(ConnInfo, &why);
    if (!set)
        return QString("строка подключения не читается: %1").arg(why);
    for (const auto& [key, value] : *set) {
        if (isSecret(key))
            return QString("в строке подключения записан %1. Уберите его оттуда: пароли хранят в файле ~/.pgpass "
                           "(или в файле служб ~/.pg_service.conf), где их видит только владелец")
                .arg(key == "password" ? QString("пароль") : QString("секрет (%1)").arg(QString::fromUtf8(key)));
        // Server settings from the string would undo what the administrator set for the account
        // (a read-only default switched off, say): they are his to set, on the role.
        if (key == "options" && (value.contains("-c") || value.contains("--")))
            return QString("в строке подключения параметр options задаёт настройки сервера (%1). Уберите его: "
                           "настройки учётной записи задаёт администратор базы данных")
                .arg(value.simplified());
    }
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
    // since every text here is UTF-8 whatever the string says. A network that stops answering is
    // noticed within seconds (keepalives, the TCP user timeout), not hours.
    const QByteArray info = connInfo_.toUtf8();
    const char* keys[] = {"connect_timeout", "application_name", "keepalives",      "keepalives_idle",
                          "keepalives_interval", "keepalives_count", "tcp_user_timeout", "dbname",
                          "client_encoding", nullptr};
    const char* values[] = {"10", "orderdesk", "1", "5", "2", "3", "10000", info.constData(), "UTF8", nullptr};
    const RussianMessages russian;
    WaitEnds ends;
    const qint64 started = nowMs();
    conn_ = PQconnectStartParams(keys, values, 1);
    if (!conn_)
        throw ServerError(QString("Не удалось подключиться к серверу базы данных %1: не хватило памяти.").arg(Describe()),
                          true);
    // Polled rather than waited for, so that the window stays painted and the wait is bounded.
    PostgresPollingStatusType polling = PQstatus(conn_) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    {
        const Raised connecting(busy_);  // connecting is a call under way too
        while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
            ends.waited = true;
            if (!Await(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT, started, kConnectLimitMs))
                GiveUp("соединение не установлено", kConnectLimitMs);
            polling = PQconnectPoll(conn_);
        }
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString said = server_words::RussianLibpq(QString::fromUtf8(PQerrorMessage(conn_))).simplified();
        const server_words::TConnectWords words = server_words::ConnectWords(said);
        // The server's own words (in its language) give way to the cause in Russian when it is known.
        const QString why = words.cause.isEmpty() ? said : words.cause;
        QString advice = words.advice;
        if (const QString file = passwordFileProblem(connInfo_); !file.isEmpty() && said.contains("no password"))
            advice = file.trimmed();
        PQfinish(conn_);
        conn_ = nullptr;
        throw ServerError(QString("Не удалось подключиться к серверу базы данных %1: %2\n\n%3").arg(Describe(), why, advice),
                          true);
    }
    PQsetNoticeProcessor(
        conn_, [](void* self, const char* message) { static_cast<Connection*>(self)->notices_ << trimmed(message); },
        this);
    // Another manager's action holds what this one needs for milliseconds. A program frozen
    // inside a transaction loses its session after 10 s, which frees what it held; a manager
    // waiting behind it hears why after 12 s at the most, and no statement runs longer than 15 s.
    Query("SET lock_timeout = '12s'");
    Query(QString("SET idle_in_transaction_session_timeout = '%1ms'").arg(kIdleLimitMs));
    Query("SET statement_timeout = '15s'");
    for (const auto& [setting, value] : remembered_)
        Query("SELECT set_config($1, $2, false)", {setting, value});
}

void Connection::Remember(const QString& Setting, const QString& Value)
{
    remembered_.removeIf([&](const QPair<QString, QString>& kept) { return kept.first == Setting; });
    remembered_ << qMakePair(Setting, Value);
    Query("SELECT set_config($1, $2, false)", {Setting, Value});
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
    try {
        Query("ROLLBACK");
    } catch (const ServerError&) {
        // Nothing to keep: a connection that failed here is gone, and its transaction with it.
    }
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

QString Connection::BusyRefusal()
{
    return "Внутренняя ошибка программы: к базе данных на сервере обратились, пока она отвечала на другое "
           "обращение этого же окна. Это обращение не выполнено, а то, что ждёт ответа, продолжается. Повторите "
           "действие, когда сервер ответит.";
}

Connection::Rows Connection::Query(const QString& Sql, const QStringList& Params, int LimitMs)
{
    return Answer(Sql, Params, LimitMs, {});
}

Connection::Rows Connection::QueryAs(const QString& Sql, const QStringList& Params, const CellText& Cell,
                                     QVector<qint64>* Keys)
{
    return Answer(Sql, Params, kAnswerLimitMs, Cell, Keys);
}

Connection::Rows Connection::Answer(const QString& Sql, const QStringList& Params, int LimitMs, const CellText& Cell,
                                    QVector<qint64>* Keys)
{
    // The wait below handles the window's events: a timer or a queued call that reaches the
    // register would send a second statement into the one under way.
    if (busy_)
        throw ServerError(BusyRefusal(), false);
    if (!conn_)
        Reconnect();
    const Raised querying(busy_);
    const int followUpMs = std::exchange(followUpMs_, 0);  // said for this call only
    sql_ = Sql;
    silentInTransactionMs_ = PQtransactionStatus(conn_) == PQTRANS_INTRANS ? nowMs() - lastAnswerMs_ : 0;
    std::vector<QByteArray> bytes;
    bytes.reserve(Params.size());
    std::vector<const char*> values;
    values.reserve(Params.size());
    for (const QString& p : Params) {
        RequireWholeText(p);  // sent as UTF-8 it would arrive as another sign
        bytes.push_back(p.toUtf8());
        values.push_back(bytes.back().constData());
    }
    const QByteArray sql = Sql.toUtf8();
    const RussianMessages russian;
    notices_.clear();
    if (!PQsendQueryParams(conn_, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0))
        Fail(trimmed(PQerrorMessage(conn_)), QString());
    // The answer is polled for, bounded, the hook called meanwhile; the last result is the
    // statement's, as a blocking call would give it.
    WaitEnds ends;
    const qint64 started = nowMs();
    for (int flushed; (flushed = PQflush(conn_)) == 1;) {
        ends.waited = true;
        if (!Await(POLLIN | POLLOUT, started, LimitMs, followUpMs))
            GiveUp("ответа нет", LimitMs);
    }
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(nullptr, PQclear);
    for (;;) {
        while (PQisBusy(conn_)) {
            ends.waited = true;
            if (!Await(POLLIN, started, LimitMs, followUpMs))
                GiveUp("ответа нет", LimitMs);
            if (!PQconsumeInput(conn_))
                break;  // the connection failed: PQgetResult says how
        }
        PGresult* next = PQgetResult(conn_);
        if (!next)
            break;
        // An error is kept over what follows it: the statement failed.
        if (!result || PQresultStatus(result.get()) != PGRES_FATAL_ERROR)
            result.reset(next);
        else
            PQclear(next);
        if (PQstatus(conn_) == CONNECTION_BAD)
            break;
    }
    lastAnswerMs_ = nowMs();
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString state = result ? QString::fromLatin1(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) : QString();
        const QString why = result ? trimmed(PQresultErrorMessage(result.get())) : trimmed(PQerrorMessage(conn_));
        const QString context = result ? trimmed(PQresultErrorField(result.get(), PG_DIAG_CONTEXT)) : QString();
        Fail(why.isEmpty() ? trimmed(PQerrorMessage(conn_)) : why, state, context);
    }
    const int n = PQntuples(result.get());
    const int skip = Keys ? 1 : 0;
    const int columns = PQnfields(result.get()) - skip;
    if (Keys) {
        Keys->reserve(Keys->size() + n);
        for (int r = 0; r < n; ++r)
            *Keys << std::strtoll(PQgetvalue(result.get(), r, 0), nullptr, 10);
    }
    // In a long answer, a cell whose bytes were met lately in its column (an order's date, buyer
    // and code on each of its rows, the same unit, maker, price and product on many) shares that
    // one's text: at 100,000 rows most of the reading was making, converting and freeing the same
    // texts again. Each column keeps the last text per slot of a small table; a column whose cells
    // hardly ever repeat (positions, codes) stops looking after a while.
    constexpr int kRecallFrom = 500;  // rows; a short answer is read straight
    const auto read = [&](int first, int end, Rows& rows) {
        rows.reserve(end - first);
        struct Seen {
            const char* bytes = nullptr;
            int length = -1;
            QString text;
        };
        constexpr int kSeen = 256;
        constexpr int kTrial = 2000;  // cells looked up before a column may give up
        struct Memo {
            std::vector<Seen> recent;
            int looked = 0, found = 0;
        };
        std::vector<Memo> memos(static_cast<size_t>(columns));
        if (end - first >= kRecallFrom)
            for (Memo& memo : memos)
                memo.recent.resize(kSeen);
        const auto text = [&](int c, const char* bytes, int length) {
            return Cell ? Cell(c, QString::fromUtf8(bytes, length)) : QString::fromUtf8(bytes, length);
        };
        for (int r = first; r < end; ++r) {
            QStringList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                const char* bytes = PQgetvalue(result.get(), r, c + skip);
                const int length = PQgetlength(result.get(), r, c + skip);
                Memo& memo = memos[size_t(c)];
                if (memo.recent.empty()) {
                    row << text(c, bytes, length);
                    continue;
                }
                quint32 hash = 2166136261u;
                for (int i = 0; i < length; ++i)
                    hash = (hash ^ quint8(bytes[i])) * 16777619u;
                Seen& seen = memo.recent[hash % kSeen];
                ++memo.looked;
                if (seen.length == length && std::memcmp(seen.bytes, bytes, size_t(length)) == 0) {
                    ++memo.found;
                } else {
                    seen.text = text(c, bytes, length);
                    seen.bytes = bytes;
                    seen.length = length;
                }
                row << seen.text;
                if (memo.looked == kTrial && memo.found < kTrial / 10)
                    memo.recent = {};
            }
            rows << row;
        }
    };
    Rows rows;
    // A large answer (every order row, read behind the window at the start) is read on two
    // threads: the result is only read, and each half makes its own texts.
    constexpr int kSplitAbove = 20000;
    if (n <= kSplitAbove) {
        read(0, n, rows);
        return rows;
    }
    Rows second;
    std::thread other([&] { read(n / 2, n, second); });
    read(0, n / 2, rows);
    other.join();
    rows.reserve(n);
    for (QStringList& row : second)
        rows << std::move(row);
    return rows;
}

void Connection::Fail(const QString& Reason, const QString& SqlState, const QString& Context)
{
    const QString reason = server_words::RussianLibpq(Reason);
    const QString What =
        notices_.isEmpty() ? reason : reason + QString(" (сервер сообщил также: %1)").arg(notices_.join("; "));
    const bool lost = PQstatus(conn_) == CONNECTION_BAD || lostCode(SqlState);
    // A program that said nothing for longer than the server lets a transaction stand silent
    // (the computer slept, the program was stopped) finds its session ended: that, not a crash of
    // the server, is the cause.
    if (SqlState == "25P03" || (lost && silentInTransactionMs_ >= kIdleLimitMs))
        throw ServerError(QString("Связь с сервером базы данных %1 прервана: программа молчала посреди действия дольше "
                                  "%2 с (компьютер, видимо, засыпал или программа была приостановлена), и сервер, как "
                                  "велит программа, закрыл её сеанс, чтобы действие не держало данные других "
                                  "менеджеров.")
                              .arg(Describe())
                              .arg(kIdleLimitMs / 1000),
                          true, SqlState);
    if (lost)
        throw ServerError(QString("Связь с сервером базы данных %1 потеряна: %2").arg(Describe(), What), true, SqlState);
    const QString words = server_words::StatementWords(SqlState, Reason, Context, sql_);
    throw ServerError(QString("Сервер базы данных %1 %2").arg(Describe(), words.isEmpty() ? "отказал: " + What : words),
                      false, SqlState);
}

}  // namespace server
