/*
 * Turns failure text from libpq and the PostgreSQL server into Russian wording, in two independent
 * ways. RussianLibpq translates line by line: the gettext catalogue is read once, each usable
 * message becomes a regular expression, and the values it captures are set into the Russian text.
 * ConnectWords and StatementWords instead classify a failure by key phrases or by SQLSTATE, take
 * names out of the text with quotedAfter, and answer with a cause and advice; StatementWords leans
 * on LockedThing and ForeignTable for parts of its sentences. Nothing here raises an error: what
 * is not recognised comes back unchanged, as general advice, or as an empty string.
 */
#include "server/ServerWords.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QVector>

#include <cstring>

namespace server_words {

namespace {

// One message of libpq's catalogue: its English text as a pattern whose groups are the values
// put in, and the Russian text with the same places.
struct Message {
    // Anchored at the start, and at the end too unless prefix is set. It has russian.size() - 1
    // groups, a rule load enforces, so that group i belongs just before russian[i].
    QRegularExpression english;
    QStringList russian;  // the Russian text cut at its places
    bool prefix = false;  // the English text begins a longer one ("… failed: " and the cause)
};

// The places in a printf format ("%s", "%d", "%lu", "%m"); "%%" is a percent sign.
const QRegularExpression& placeMark()
{
    static const QRegularExpression mark(R"(%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t)?[sdiucxXpm%])");
    return mark;
}

// Text cut at its places, the percent signs written as such.
QStringList pieces(const QString& format)
{
    // A format with n places gives n + 1 parts, some perhaps empty, and never fewer than one.
    // "100%% of %s" gives "100% of " and "": the doubled sign only adds to the current part, while
    // a real place closes it.
    QStringList parts;
    QString part;
    qsizetype at = 0;
    for (auto it = placeMark().globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        part += format.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        if (m.captured() == "%%") {
            part += '%';
            continue;
        }
        parts << part;
        part.clear();
    }
    parts << part + format.mid(at);
    return parts;
}

// Reads a compiled gettext catalogue: a header, then two parallel tables locating the original and
// the translated strings, entry i of one answering entry i of the other. A missing, unreadable or
// foreign file gives an empty list, and russianLine then returns its lines as they came.
QVector<Message> load()
{
    QVector<Message> messages;
    const QDir folder("/usr/share/locale/ru/LC_MESSAGES");
    // The catalogue of the libpq this program runs with, else any libpq's.
    QString name = QString("libpq5-%1.mo").arg(PQlibVersion() / 10000);
    // PQlibVersion() 150004 divided by 10000 is 15, so the first choice is libpq5-15.mo. The
    // fallback takes the first name in sorted order, and value(0) leaves the name empty when there
    // is none.
    if (!folder.exists(name))
        name = folder.entryList({"libpq5-*.mo"}, QDir::Files, QDir::Name).value(0);
    QFile file(folder.filePath(name));
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return messages;
    const QByteArray data = file.readAll();
    // Reads beyond the end give 0 instead of failing. memcpy is used because an offset in the file
    // need not be aligned for a quint32.
    auto word = [&](qsizetype at) -> quint32 {
        if (at < 0 || at + 4 > data.size())
            return 0;
        quint32 value;
        std::memcpy(&value, data.constData() + at, 4);
        return value;
    };
    // A file shorter than four bytes reads as 0 here and is turned away too.
    if (word(0) != 0x950412de)  // written on this machine's byte order, as Debian builds it
        return messages;
    const quint32 count = word(8), originals = word(12), translations = word(16);
    auto text = [&](quint32 table, quint32 i) {
        // A table entry is eight bytes, length then offset: with the table at 28, entry 2 has its
        // length at 44 and its offset at 48. An entry pointing past the end of the data yields an
        // empty array, which the loop below skips.
        const quint32 length = word(table + 8 * i), offset = word(table + 8 * i + 4);
        if (qsizetype(offset) + length > data.size())
            return QByteArray();
        return data.mid(offset, length);
    };
    for (quint32 i = 0; i < count; ++i) {
        // gettext keeps the catalogue's own header under an empty id, so the empty check below
        // drops that as well.
        const QByteArray id = text(originals, i);
        const QByteArray ru = text(translations, i);
        // Plural forms and messages with a context are not what libpq says about a connection.
        if (id.isEmpty() || ru.isEmpty() || id.contains('\0') || id.contains('\x04'))
            continue;
        // Trimmed because russianLine matches trimmed lines; a final newline or space in the id
        // would otherwise prevent the match.
        const QString english = QString::fromUtf8(id).trimmed();
        const QStringList from = pieces(english);
        QStringList escaped;
        for (const QString& piece : from)
            escaped << QRegularExpression::escape(piece);
        Message m;
        // Tested on the untrimmed id, since trimming has already taken the space after the colon
        // from english.
        m.prefix = QString::fromUtf8(id).endsWith(": ");
        // Escapes aside, "no %s in %s" becomes "^no (.*?) in (.*?)$". A prefix gets no "$", so its
        // match stops at the colon and russianLine can translate the rest separately.
        m.english = QRegularExpression("^" + escaped.join("(.*?)") + (m.prefix ? "" : "$"));
        // Both texts must have the same number of pieces, or russianLine would ask for a group
        // that does not exist or lose a value.
        m.russian = pieces(QString::fromUtf8(ru).trimmed());
        // A message of places alone ("%s") would match anything and say it again.
        if (m.russian.size() != from.size() || !from.join(QString()).contains(QRegularExpression("[A-Za-z]")))
            continue;
        messages << m;
    }
    return messages;
}

const QVector<Message>& catalogue()
{
    // Loaded on the first call and kept for the life of the process, so a catalogue installed
    // later is noticed only after a restart.
    static const QVector<Message> messages = load();
    return messages;
}

// Translates one line by the first message that matches it. After a prefix the remaining text is
// translated by a recursive call, so a chain such as "A: B: cause" is worked through link by link;
// depths 0 to 2 are translated and anything deeper is left as it is.
QString russianLine(const QString& line, int depth = 0)
{
    const QString body = line.trimmed();
    if (body.isEmpty() || depth > 2)
        return line;
    // The indentation, put back in front of the translation: the first character of body is the
    // first non-space of line, so its position is the indent's length.
    const QString lead = line.left(line.indexOf(body.front()));
    // Complete messages are tried before prefixes, so a message that covers the whole line wins
    // over one that covers only its beginning.
    for (bool prefixes : {false, true})
        for (const Message& m : catalogue()) {
            if (m.prefix != prefixes)
                continue;
            const QRegularExpressionMatch match = m.english.match(body);
            if (!match.hasMatch())
                continue;
            QString said = m.russian.front();
            for (int i = 1; i < m.russian.size(); ++i)
                said += match.captured(i) + m.russian[i];
            if (m.prefix)
                said += " " + russianLine(body.mid(match.capturedEnd()), depth + 1).trimmed();
            return lead + said;
        }
    return line;
}

// Looks for the Unicode block U+0400 to U+04FF; a single such letter is enough for RussianLibpq to
// return the whole text untouched.
bool hasCyrillic(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() < 0x0500)
            return true;
    return false;
}

// The name in quotes after one of these words, in the server's English or Russian.
QString quotedAfter(const QString& text, const QStringList& words)
{
    // The order of words is the order of preference, not the order in the text. Group 1 is a
    // quoted name, group 2 a bare one, whose dot keeps "public.buyers" whole; matching is
    // case-sensitive, unlike mentions.
    for (const QString& w : words) {
        // PostgreSQL names tables without quotes ("permission denied for table buyers").
        const QRegularExpression re(QRegularExpression::escape(w) + R"(\s*(?:["«]([^"»]+)["»]|([\w.]+)))");
        if (const auto m = re.match(text); m.hasMatch())
            return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    }
    return QString();
}

bool mentions(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text.contains(QString::fromUtf8(w), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

QString RussianLibpq(const QString& Text)
{
    if (Text.isEmpty() || hasCyrillic(Text))
        return Text;
    // The system's own words libpq passes on (the system speaks English without the locale too).
    static const struct {
        const char* english;
        const char* russian;
    } system[] = {
        {"No such file or directory", "Нет такого файла или каталога"},
        {"Connection refused", "В соединении отказано"},
        {"Connection timed out", "Время ожидания соединения истекло"},
        {"Network is unreachable", "Сеть недоступна"},
        {"No route to host", "Нет маршрута до узла"},
        {"Name or service not known", "Имя или служба не известны"},
        {"Temporary failure in name resolution", "Временный сбой в разрешении имён"},
        {"Permission denied", "Отказано в доступе"},
    };
    QStringList lines = Text.split('\n');
    for (QString& line : lines) {
        // The catalogue goes first; system phrases it carried over as values or causes are then
        // replaced inside the result. That replacement is case-sensitive, so "Permission denied"
        // changes but "permission denied for table" does not.
        line = russianLine(line);
        for (const auto& w : system)
            line.replace(QLatin1String(w.english), QString::fromUtf8(w.russian));
    }
    return lines.join('\n');
}

// The first matching test wins, so the specific phrases stand before broad ones such as "invalid".
// An empty cause means only the advice is known.
TConnectWords ConnectWords(const QString& Why)
{
    if (mentions(Why, {"no password supplied", "пароль не указан"}))
        return {"сервер требует пароль, а программа его не нашла",
                "Запишите пароль в файл ~/.pgpass строкой «сервер:порт:база:пользователь:пароль» и оставьте файл "
                "только владельцу (chmod 600 ~/.pgpass); в настройки программы пароль не пишут."};
    if (mentions(Why, {"password authentication failed", "не прошёл проверку подлинности", "authentication failed"}))
        return {QString("сервер не принял пароль учётной записи «%1»").arg(quotedAfter(Why, {"for user", "пользователь"})),
                "Проверьте пароль в файле ~/.pgpass (строка «сервер:порт:база:пользователь:пароль») или в файле "
                "служб и имя пользователя (user=) в строке подключения; если всё верно, попросите администратора "
                "сервера проверить учётную запись."};
    if (mentions(Why, {"pg_hba.conf"}))
        return {QString("сервер не пускает учётную запись «%1» с этого компьютера в эту базу данных")
                    .arg(quotedAfter(Why, {"user", "пользователя"})),
                "Попросите администратора сервера разрешить вход (файл pg_hba.conf на сервере)."};
    // Finding a name is not enough, because other refusals mention a database too; the text must
    // also say that something does not exist. The role test below works the same way.
    if (const QString database = quotedAfter(Why, {"database", "база данных"});
        !database.isEmpty() && mentions(Why, {"does not exist", "не существует"}))
        return {QString("на сервере нет базы данных «%1»").arg(database),
                "Проверьте её имя (dbname=) в строке подключения или попросите администратора сервера её завести."};
    if (const QString role = quotedAfter(Why, {"role", "роль"});
        !role.isEmpty() && mentions(Why, {"does not exist", "не существует"}))
        return {QString("на сервере нет учётной записи «%1»").arg(role),
                "Проверьте имя пользователя (user=) в строке подключения или попросите администратора сервера её "
                "завести."};
    if (mentions(Why, {"too many clients", "too many connections", "слишком много подключений"}))
        return {"к серверу подключено столько программ, сколько он допускает",
                "Повторите через несколько минут или попросите администратора сервера разрешить больше подключений "
                "(max_connections)."};
    if (mentions(Why, {"starting up", "shutting down", "in recovery mode", "запускается", "останавливается",
                       "в режиме восстановления"}))
        return {"сервер сейчас запускается или останавливается", "Повторите через минуту."};
    if (mentions(Why, {"invalid", "missing \"=\"", "unterminated", "неверн", "нет \"=\"", "кавычки"}))
        return {QString(),
                "Исправьте строку подключения (раздел [register], ключ connection файла options.ini, или в "
                "настройках программы): она пишется как «host=сервер dbname=база user=пользователь» или как адрес "
                "postgresql://пользователь@сервер/база."};
    return {QString(),
            "Проверьте, что сервер запущен и доступен с этого компьютера, и строку подключения (раздел [register], "
            "ключ connection файла options.ini)."};
}

// Goes from the surest evidence to the weakest: the relation in the server's context, the advisory
// lock in the statement, a table named in the statement, then a general phrase. The result is
// never empty and is worded to follow "закончит действие" in StatementWords.
QString LockedThing(const QString& Context, const QString& Sql)
{
    static const struct {
        const char* table;
        const char* thing;
    } tables[] = {
        {"order_counter", "со счётчиком заказов"},   {"order_lines_state", "с заказами"},
        {"order_lines", "с заказами"},               {"products_state", "с каталогом товаров"},
        {"products", "с каталогом товаров"},          {"buyers", "со списком покупателей"},
        {"orderdesk_schema", "с таблицами программы"},
    };
    const QString relation = quotedAfter(Context, {"relation", "отношении"});
    for (const auto& t : tables)
        if (relation == QLatin1String(t.table))
            return QString::fromUtf8(t.thing);
    // The three advisory lock tests run from narrow to broad; the last would also match the first
    // two, so it must stay behind them.
    if (Sql.contains("pg_advisory_xact_lock(hashtext('order '"))
        return "с этим заказом";
    if (Sql.contains("pg_advisory_xact_lock(hashtext($1))"))
        return "с прерванным действием, которое программа проверяла";
    if (Sql.contains("pg_advisory_xact_lock("))
        return "с таблицами программы (другая программа готовит или обновляет их)";
    // The underscore counts as a word character, so "\border_lines\b" does not match inside
    // order_lines_state. If a statement names several tables, the earliest in the list above
    // decides.
    for (const auto& t : tables)
        if (QRegularExpression(QString(R"(\b%1\b)").arg(t.table)).match(Sql).hasMatch())
            return QString::fromUtf8(t.thing);
    return "с теми же данными";
}

// Begins in lower case because StatementWords puts "в базе данных " in front of it.
QString ForeignTable(const QString& Table)
{
    return QString("уже есть таблица «%1», сделанная не этой программой. Программа не станет ни менять её, ни делать "
                   "рядом свои. Укажите в настройках другую базу данных (dbname=… в строке подключения) или попросите "
                   "администратора сервера завести для программы новую.")
        .arg(Table);
}

QString StatementWords(const QString& SqlState, const QString& Why, const QString& Context, const QString& Sql)
{
    // SQLSTATE 57014 only says that the statement was cancelled. The context or the statement's
    // own locking clauses decide whether it is reported as waiting for another manager or, further
    // down, as running too long.
    const bool locking = mentions(Context, {"while locking", "while updating tuple", "while deleting tuple", "блокировк"}) ||
                         Sql.contains("LOCK TABLE") || Sql.contains("FOR UPDATE") || Sql.contains("pg_advisory");
    if (SqlState == "55P03" || (SqlState == "57014" && locking))
        return QString("слишком долго ждал, пока другой менеджер закончит действие %1 (его программа, видимо, "
                       "зависла или ждёт ответа). Повторите действие через несколько секунд.")
            .arg(LockedThing(Context, Sql));
    // Each branch supplies only what follows "отказал: ", added at the end; the lock wait above
    // returns early because its sentence needs no such opening.
    QString refused;
    if (SqlState == "57014") {
        refused = "действие шло дольше 15 с, и сервер его прервал (так велит программа, чтобы оно не держало других). "
                  "Повторите его; если так будет снова, скажите администратору сервера, что тот перегружен.";
    } else if (SqlState == "40P01") {
        refused = "это действие и действие другого менеджера ждали друг друга, и сервер прервал это. Повторите его.";
    } else if (SqlState == "42501") {
        // "permission denied for table buyers" gives buyers and the words " на таблицу «buyers»";
        // without a name that part is left out.
        const QString table = quotedAfter(Why, {"for table", "таблице", "relation", "отношению"});
        refused = QString("учётной записи не хватает прав%1. Попросите администратора сервера дать ей права на "
                          "таблицы программы.")
                      .arg(table.isEmpty() ? QString() : QString(" на таблицу «%1»").arg(table));
    } else if (SqlState == "42P07") {
        refused = "в базе данных " + ForeignTable(quotedAfter(Why, {"relation", "отношение"}));
    } else if (SqlState == "53100") {
        refused = "на диске сервера кончилось место. Скажите администратору сервера; действие можно повторить, "
                  "когда место появится.";
    } else if (SqlState == "53300") {
        refused = "к серверу подключено столько программ, сколько он допускает. Повторите через несколько минут.";
    } else if (SqlState.startsWith("OD")) {
        // The register's own refusals (a manager's right to an order) are written in Russian on the server.
        refused = QString(Why).remove(QRegularExpression(R"(^\w+:\s+)"));
    } else if (SqlState == "25006") {
        refused = "учётная запись может только читать базу.";
    }
    // An unknown state stays an empty string, without the opening, so the caller can tell that
    // there is nothing to add.
    return refused.isEmpty() ? refused : "отказал: " + refused;
}

}  // namespace server_words
