#include "register/server/ServerRegister.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "catalogue/Catalogue.h"
#include "register/OrderCounter.h"
#include "register/OrderRow.h"
#include "register/server/ServerSchema.h"
#include "server/ServerConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <type_traits>

using server::ServerError;
using server_schema::kBuyerColumns;
using server_schema::kOrderColumns;

namespace {

const QString kCounterPlace = QStringLiteral("таблица order_counter на сервере");

using server_schema::InsertRows;
using server_schema::ValueRows;

}  // namespace

TServerRegister::TServerRegister(const QString& ConnInfo)
{
    try {
        conn_ = std::make_unique<server::Connection>(ConnInfo);
        // An account that may only read opens the register for reading: lists, "Заказы", papers;
        // tables of an older version as they stand.
        const server_schema::TFound found = server_schema::Prepare(*conn_);
        readOnlyAccount_ = !found.mayWrite;
        version_ = found.version;
        if (found.keptAsText > 0)
            openingNote_ = QString("Числа и даты заказов и каталога теперь хранятся на сервере как числа и даты. "
                                   "Значений, которые не прочитались как число или дата: %1; они сохранены как были, "
                                   "в столбце unread своих строк (таблицы order_lines, products, order_counter), и "
                                   "программа показывает их как прежде.")
                               .arg(FormatWhole(found.keptAsText));
        account_.name = found.account;
        if (version_ >= 7) {
            const QStringList me = conn_->Query("SELECT per_manager, number, senior FROM orderdesk_me()").value(0);
            account_.perManager = me.value(0) == "t";
            account_.number = me.value(1).toInt();
            account_.senior = me.value(2) == "t";
        }
        if (readOnlyAccount_)
            return;
        // Changes logged long ago serve no program still running; one whose rows are older than
        // what is kept reads them whole.
        conn_->Transaction([&] {
            conn_->Execute("WITH horizon AS (SELECT revision - 100000 AS revision FROM order_lines_state), "
                           "gone AS (DELETE FROM order_lines_changes WHERE revision < (SELECT revision FROM horizon) "
                           "RETURNING 1) "
                           "UPDATE order_lines_state SET reload_from = greatest(reload_from, (SELECT revision FROM "
                           "horizon)) WHERE EXISTS (SELECT 1 FROM gone)");
            // An action's id is asked about only right after it: a week of them is plenty.
            conn_->Execute("DELETE FROM actions_done WHERE done_at < now() - interval '7 days'");
        });
    } catch (const ServerError& e) {
        throw AppError(e.text());
    }
}

TServerRegister::~TServerRegister() = default;

QVector<QStringList> TServerRegister::ReadOrders(const QString& Rest, const QStringList& Params,
                                                 QVector<qint64>* Positions)
{
    return server_schema::ReadRows(*conn_, "order_lines", Positions ? QStringList{"position"} + kOrderColumns : kOrderColumns,
                                   version_, Rest, Params, Positions);
}

QString TServerRegister::CounterColumn() const
{
    return server_schema::TextOf("order_counter", "value", version_);
}

QString TServerRegister::OrderIs(const QString& Code, const QString& Number) const
{
    // Along the index on the code; the number compared as the text the program knows it by.
    return QString("code = %1 AND %2 = %3").arg(Code, server_schema::TextOf("order_lines", "number", version_), Number);
}

QString TServerRegister::Describe() const { return conn_ ? conn_->Describe() : QString(); }

void TServerRegister::Close() { conn_.reset(); }

void TServerRegister::Reconnect()
{
    if (!conn_)
        throw AppError("База данных на сервере уже закрыта.");
    // A connection that went while nobody used it (the server restarted overnight) is made again
    // before the action starts: nothing of the action was sent yet.
    if (conn_->Broken())
        conn_->Reconnect();
}

void TServerRegister::Failed(const ServerError& e)
{
    // 25006: a change in a transaction that may only read; 42501: no right to change the table;
    // an account that may only read meets an older schema's missing columns (42703) and tables
    // (42P01) first when it tries a change.
    const QString state = e.SqlState();
    if (state == "25006" || state == "42501" || (readOnlyAccount_ && (state == "42703" || state == "42P01")))
        throw AppError(QString("Учётная запись, под которой программа подключена к серверу базы данных %1, может "
                               "только читать базу: добавлять покупателей и сохранять заказы с ней нельзя. Действие "
                               "не выполнено. Чтобы вносить изменения, попросите администратора сервера дать ей "
                               "права на запись.")
                           .arg(conn_ ? conn_->Describe() : QString()));
    if (e.Lost())
        throw AppError(e.text() +
                       "\n\nДействие не выполнено: в базе от него ничего не осталось. Следующее действие "
                       "подключится к серверу заново.");
    throw AppError(e.text() + "\n\nДействие не выполнено: в базе от него ничего не осталось.");
}

void TServerRegister::BeginAction()
{
    if (depth_ == 0) {
        Begin("BEGIN");
        return;
    }
    RefuseWhileBusy();
    ++depth_;
}

void TServerRegister::RefuseWhileBusy() const
{
    // Called again from inside a call that waits for the server (the window's events are handled
    // meanwhile): refused before anything of the call under way is touched.
    if (conn_ && conn_->Busy())
        throw AppError(server::Connection::BusyRefusal());
}

void TServerRegister::Begin(const char* Statement)
{
    RefuseWhileBusy();
    readOnly_ = QByteArray(Statement).contains("READ ONLY");
    try {
        Reconnect();
        try {
            conn_->Execute(Statement);
        } catch (const ServerError& e) {
            // Lost before anything was asked: once more on a new connection. A server that did
            // not answer at all is not asked again: the manager has waited long enough.
            if (!e.Lost() || e.Unanswered())
                throw;
            conn_->Reconnect();
            conn_->Execute(Statement);
        }
    } catch (const ServerError& e) {
        Failed(e);
    }
    depth_ = 1;
}

void TServerRegister::CommitAction()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    // A writing action leaves its id, and holds a lock named by it until it ends: a COMMIT whose
    // answer was lost is then asked about once the transaction is over, whichever way it went. A
    // reading (no transaction id assigned) writes and locks nothing: one round trip either way.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool wrote = false;
    try {
        wrote = !readOnly_ && !readOnlyAccount_ &&
                !conn_->Query("WITH locked AS (SELECT pg_advisory_xact_lock(hashtext($1)) "
                              "WHERE txid_current_if_assigned() IS NOT NULL) "
                              "INSERT INTO actions_done (id) SELECT $1::uuid FROM locked RETURNING 1",
                              {id})
                     .isEmpty();
    } catch (const ServerError& e) {
        conn_->Rollback();
        Failed(e);
    }
    try {
        // Should the answer not come, a check of what became of the action follows: the wait's
        // bound counts it in.
        if (wrote)
            conn_->SetFollowUpMs(server::Connection::kConnectLimitMs + kCheckLimitMs);
        conn_->Execute("COMMIT");
    } catch (const ServerError& e) {
        conn_->Rollback();
        if (!e.Lost())
            Failed(e);
        // The answer to COMMIT never came: the server may have kept the action or not. A reading
        // has nothing to keep.
        if (!wrote)
            Failed(e);
        const QString cause = e.text();
        QString unknown;
        switch (Landed(id, &unknown)) {
        case Landing::Kept:
            if (notice_)
                notice_(cause + "\n\nСвязь прервалась, когда действие завершалось. Программа подключилась заново и "
                                "проверила: действие сохранено.");
            return;
        case Landing::Lost:
            throw AppError(cause +
                           "\n\nСвязь прервалась, когда действие завершалось. Программа подключилась заново и "
                           "проверила: действие не сохранено, в базе от него ничего не осталось.");
        case Landing::Unknown:
            throw OutcomeUnknownError(cause +
                           QString("\n\nСвязь прервалась, когда действие завершалось, и узнать, сохранено ли оно, не "
                                   "удалось: %1. Сервер мог успеть его записать. Заказ сохраните ещё раз: он заменит "
                                   "то, что могло записаться, а не добавится вторым. Другое действие проверьте (в "
                                   "окне «Заказы» или в списке покупателей), прежде чем повторять. Следующее действие "
                                   "подключится к серверу заново.")
                               .arg(unknown));
        }
    }
}

TServerRegister::Landing TServerRegister::Landed(const QString& id, QString* unknown)
{
    try {
        conn_->Reconnect();
    } catch (const ServerError&) {
        *unknown = QString("подключиться к серверу заново за %1 с не получилось").arg(server::Connection::kConnectLimitMs / 1000);
        return Landing::Unknown;
    }
    try {
        Landing landing = Landing::Unknown;
        conn_->Transaction([&] {
            // Taken only once the lost action's transaction is over, committed or not; a server
            // still finishing it is waited for a bounded time, as a connection is.
            conn_->Execute(QString("SET LOCAL lock_timeout = '%1ms'").arg(kCheckLimitMs - 500));
            conn_->Query("SELECT pg_advisory_xact_lock(hashtext($1))", {id}, kCheckLimitMs);
            landing = conn_->Query("SELECT count(*) FROM actions_done WHERE id = $1::uuid", {id}).value(0).value(0) == "1"
                          ? Landing::Kept
                          : Landing::Lost;
        });
        return landing;
    } catch (const ServerError&) {
        *unknown = QString("сервер за %1 с так и не закончил это действие (оно всё ещё может записаться)")
                       .arg(kCheckLimitMs / 1000);
        return Landing::Unknown;
    }
}

void TServerRegister::SetNotice(Notice Notice) { notice_ = std::move(Notice); }

void TServerRegister::CancelAction()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    if (conn_)
        conn_->Rollback();
}

template <class Body>
auto TServerRegister::Finish(Body body) -> decltype(body())
{
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            CommitAction();
        } else {
            auto result = body();
            CommitAction();
            return result;
        }
    } catch (const ServerError& e) {
        CancelAction();
        Failed(e);
    } catch (...) {
        CancelAction();
        throw;
    }
}

template <class Body>
auto TServerRegister::InAction(Body body) -> decltype(body())
{
    BeginAction();
    return Finish(body);
}

template <class Body>
auto TServerRegister::InSnapshot(Body body) -> decltype(body())
{
    Begin("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    return Finish(body);
}

template <class T, class Read>
T TServerRegister::ReadByRevision(const char* State, Revised<T>& Kept, Read read)
{
    // Inside an action its transaction is under way: what it sees now, whole.
    if (depth_ > 0)
        return InAction(read);
    return InSnapshot([&] {
        const qint64 revision =
            conn_->Query(QString("SELECT revision FROM %1").arg(State)).value(0).value(0).toLongLong();
        if (revision != Kept.revision)
            Kept = {revision, read()};
        return Kept.value;
    });
}

qint32 TServerRegister::AppendBuyer(const TCompany& Buyer)
{
    return InAction([&] {
        // One manager at a time takes the next row; reading the list goes on meanwhile.
        conn_->Execute("LOCK TABLE buyers IN EXCLUSIVE MODE");
        // The first row whose id is empty, as the sheet's first free row, else the one after the
        // last.
        const qint32 row = conn_->Query("SELECT coalesce((SELECT min(row_number) FROM buyers WHERE id = ''), "
                                        "(SELECT coalesce(max(row_number), 0) + 1 FROM buyers))")
                               .value(0)
                               .value(0)
                               .toInt();
        QStringList params = Buyer.ToRegisterRow(row);
        params.prepend(QString::number(row));
        QStringList updates;
        for (const QString& column : kBuyerColumns)
            updates << column + " = excluded." + column;
        conn_->Execute(QString("INSERT INTO buyers (row_number,%1) VALUES %2 ON CONFLICT (row_number) DO UPDATE SET %3")
                           .arg(kBuyerColumns.join(','), ValueRows(1, int(params.size())), updates.join(',')),
                       params);
        return row;
    });
}

QVector<QStringList> TServerRegister::BuyerRows()
{
    // Inside an action what it changed may yet be dropped: that read is not kept.
    const bool keep = depth_ == 0 && version_ >= 7;
    return InAction([&] {
        // The list as read last while nobody changed it: the same rows, which the windows' lists
        // know again without reading them.
        const qint64 revision =
            keep ? conn_->Query("SELECT revision FROM buyers_state").value(0).value(0).toLongLong() : -1;
        if (revision >= 0 && revision == buyers_.revision)
            return buyers_.rows;
        QVector<QStringList> rows;
        for (QStringList row :
             conn_->Query("SELECT row_number," + kBuyerColumns.join(',') + " FROM buyers ORDER BY row_number")) {
            // Entry i is row i + 1, as on a sheet: a row never written stands empty.
            const qint32 number = row.takeFirst().toInt();
            while (rows.size() < number - 1)
                rows << QStringList(kBuyerColumns.size());
            rows << row;
        }
        if (keep)
            buyers_ = {revision, rows};
        return rows;
    });
}

void TServerRegister::SetBuyerRow(qint32 Row, const QStringList& Before, const QStringList& After)
{
    InAction([&] {
        // Whoever reads or changes the buyers after this waits for it to commit.
        conn_->Execute("LOCK TABLE buyers IN EXCLUSIVE MODE");
        const QVector<QStringList> now = conn_->Query(
            "SELECT " + kBuyerColumns.join(',') + " FROM buyers WHERE row_number = $1", {QString::number(Row)});
        if (now.isEmpty() || now.front() != Before)
            throw AppError(QString("Покупатель «%1» изменён или удалён другим менеджером после того, как список был "
                                   "прочитан. Ничего не изменено: откройте список покупателей заново и повторите.")
                               .arg(Before.value(1)));
        if (!After.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < kBuyerColumns.size(); ++i)
                sets << QString("%1 = $%2").arg(kBuyerColumns[i]).arg(i + 2);
            conn_->Execute("UPDATE buyers SET " + sets.join(',') + " WHERE row_number = $1",
                           QStringList{QString::number(Row)} + After);
            return;
        }
        conn_->Execute("DELETE FROM buyers WHERE row_number = $1", {QString::number(Row)});
        // The rows below move up one. In two steps: the row numbers are unique at every row
        // changed, and one step down would meet the next row's number. An id that was its
        // row's number stays one.
        constexpr qint64 kAside = 1000000000;
        conn_->Execute(QString("UPDATE buyers SET row_number = row_number + %1 WHERE row_number > $1").arg(kAside),
                       {QString::number(Row)});
        conn_->Execute(QString("UPDATE buyers SET row_number = row_number - %1, id = CASE WHEN id = "
                               "(row_number - %2)::text THEN (row_number - %1)::text ELSE id END "
                               "WHERE row_number > %2")
                           .arg(kAside + 1)
                           .arg(kAside));
    });
}

void TServerRegister::PointOrders(const QVector<QPair<QString, QString>>& Orders, const TBuyerRef& Buyer)
{
    if (Orders.isEmpty())
        return;
    InAction([&] {
        constexpr int kChunk = 20000;
        for (qsizetype first = 0; first < Orders.size(); first += kChunk) {
            const int count = int(std::min<qsizetype>(kChunk, Orders.size() - first));
            QStringList params{Buyer.Name, Buyer.Inn, Buyer.Kpp};
            QStringList pairs;
            for (int i = 0; i < count; ++i) {
                params << Orders[first + i].first << Orders[first + i].second;
                pairs << QString("($%1,$%2)").arg(4 + 2 * i).arg(5 + 2 * i);
            }
            conn_->Execute("UPDATE order_lines SET buyer_name = $1, buyer_inn = $2, buyer_kpp = $3 "
                           "WHERE (code, " + server_schema::TextOf("order_lines", "number", version_) +
                               ") IN (VALUES " + pairs.join(',') + ")",
                           params);
        }
    });
}

QVector<QStringList> TServerRegister::OrderRows()
{
    // Inside an action its transaction is under way already: the rows as it sees them, whole.
    if (depth_ > 0)
        return ReadOrders("ORDER BY position");
    InSnapshot([&] { ReadOrderChanges(); });
    return orders_.rows;
}

QVector<TOrderSummary> TServerRegister::OrderSummaries()
{
    if (depth_ > 0)
        return SummarizeOrders(OrderRows());
    InSnapshot([&] { ReadOrderChanges(); });
    return summaries_.Latest();
}

void TServerRegister::ReadOrderChanges()
{
    // Tables older than the change log: every read is a whole one.
    const QStringList state = version_ >= 2 ? conn_->Query("SELECT revision, reload_from FROM order_lines_state").value(0)
                                            : QStringList{"0", "1"};
    const qint64 revision = state.value(0).toLongLong();
    if (revision == orders_.revision && version_ >= 2)
        return;
    OrderRowsRead now;
    now.revision = revision;
    if (orders_.revision < 0 || state.value(1).toLongLong() > orders_.revision) {
        now.rows = ReadOrders("ORDER BY position", {}, &now.positions);
        orders_ = std::move(now);
        summaries_.Reset(orders_.rows);
        return;
    }
    // Rows are numbered in the order their actions commit: what is new stands after the last row
    // read; rows deleted or changed since are logged.
    QSet<qint64> changed;
    QStringList changedText;
    for (const QStringList& row : conn_->Query("SELECT DISTINCT position FROM order_lines_changes WHERE revision > $1",
                                               {QString::number(orders_.revision)})) {
        changed << row.value(0).toLongLong();
        changedText << row.value(0);
    }
    const qint64 last = orders_.positions.isEmpty() ? 0 : orders_.positions.back();
    QVector<qint64> freshPositions;
    QVector<QStringList> freshRows;
    // Changed rows still there (changed by hand; an order saved again leaves none), then the new
    // ones: two reads along the key, where one read with both conditions would scan the table.
    if (!changed.isEmpty())
        freshRows = ReadOrders("WHERE position = ANY($1::bigint[]) AND position <= $2 ORDER BY position",
                               {"{" + changedText.join(',') + "}", QString::number(last)}, &freshPositions);
    freshRows += ReadOrders("WHERE position > $1 ORDER BY position", {QString::number(last)}, &freshPositions);
    QVector<qint64>& positions = orders_.positions;
    QVector<QStringList>& rows = orders_.rows;
    // The orders' entries follow the usual change, orders deleted whole and rows put at the end
    // (an order saved, saved again, deleted); anything else has them made again.
    QHash<std::pair<QString, QString>, int> droppedLines;
    for (qsizetype i = 0; i < positions.size(); ++i)
        if (changed.contains(positions[i]))
            ++droppedLines[{rows[i].value(order_row::kCode), rows[i].value(order_row::kNumber)}];
    bool entriesFollow = freshPositions.isEmpty() || positions.isEmpty() || freshPositions.front() > positions.back();
    for (auto it = droppedLines.cbegin(); entriesFollow && it != droppedLines.cend(); ++it)
        entriesFollow = it.key().first.isEmpty() || summaries_.Lines(it.key().first, it.key().second) == it.value();
    if (entriesFollow) {
        for (auto it = droppedLines.cbegin(); it != droppedLines.cend(); ++it)
            summaries_.Deleted(it.key().first, it.key().second);
        summaries_.Written(freshRows);
    }
    if (!changed.isEmpty()) {
        // The rows deleted or changed, dropped from the first of them on: an order saved again
        // had its old rows near the end, so little is moved.
        const qint64 first = *std::min_element(changed.cbegin(), changed.cend());
        qsizetype kept = std::lower_bound(positions.cbegin(), positions.cend(), first) - positions.cbegin();
        for (qsizetype i = kept; i < positions.size(); ++i) {
            if (changed.contains(positions[i]))
                continue;
            positions[kept] = positions[i];
            rows[kept] = std::move(rows[i]);
            ++kept;
        }
        positions.resize(kept);
        rows.resize(kept);
    }
    if (freshPositions.isEmpty() || positions.isEmpty() || freshPositions.front() > positions.back()) {
        positions += freshPositions;
        rows += freshRows;
    } else {
        // Rows changed by hand come back in their place: both lists merged by position.
        now.positions.reserve(positions.size() + freshPositions.size());
        now.rows.reserve(rows.size() + freshRows.size());
        qsizetype i = 0, f = 0;
        while (i < positions.size() || f < freshPositions.size()) {
            const bool fromFresh =
                i == positions.size() || (f < freshPositions.size() && freshPositions[f] < positions[i]);
            now.positions << (fromFresh ? freshPositions[f] : positions[i]);
            now.rows << (fromFresh ? freshRows[f++] : rows[i++]);
        }
        orders_ = std::move(now);
    }
    if (!entriesFollow)
        summaries_.Reset(orders_.rows);
    orders_.revision = revision;
}

QString TServerRegister::CounterText()
{
    return InAction([&] { return conn_->Query("SELECT " + CounterColumn() + " FROM order_counter").value(0).value(0); });
}

qint32 TServerRegister::LockedCounter(qint32 emptyValue)
{
    // The row stays locked until the action ends: a second manager taking a number waits for
    // this one and then reads the number it left.
    return CounterValue(conn_->Query("SELECT " + CounterColumn() + " FROM order_counter FOR UPDATE").value(0).value(0),
                        emptyValue,
                        kCounterPlace);
}

void TServerRegister::SetCounter(qint32 value)
{
    conn_->Execute("UPDATE order_counter SET " + server_schema::WriteTexts("order_counter", {"value"}, {"$1"}),
                   {FormatWhole(value)});
}

qint32 TServerRegister::LastOrderNumber()
{
    // Read inside an action, the counter is held until the action ends, so that what the action
    // decides from it still holds when it gives a number back or takes one.
    if (depth_ > 0)
        return InAction([&] { return LockedCounter(0); });
    return CounterValue(CounterText(), 0, kCounterPlace);
}

qint32 TServerRegister::TakeOrderNumber()
{
    return InAction([&] {
        const qint32 next = NextOrderNumber(LockedCounter(0), kCounterPlace);
        SetCounter(next);
        return next;
    });
}

qint32 TServerRegister::GiveBackOrderNumber()
{
    return InAction([&] {
        const qint32 previous = LockedCounter(1) - 1;
        SetCounter(previous);
        return previous;
    });
}

void TServerRegister::WriteOrderRows(const QVector<QStringList>& Rows)
{
    if (Rows.isEmpty())
        return;
    InAction([&] { InsertRows(*conn_, "order_lines", kOrderColumns, Rows); });
}

void TServerRegister::DeleteOrderRows(const QString& Code, const QString& Number)
{
    // Only the order's own rows: an empty code belongs to no order.
    if (Code.isEmpty())
        return;
    InAction([&] { conn_->Execute("DELETE FROM order_lines WHERE " + OrderIs("$1", "$2"), {Code, Number}); });
}

QVector<QStringList> TServerRegister::ProductRows() { return Catalogue().Rows(); }

catalogue::TRows TServerRegister::Catalogue()
{
    if (depth_ > 0)
        ReadProductChanges();
    else
        InSnapshot([&] { ReadProductChanges(); });
    return products_.entries.Indexed();
}

void TServerRegister::ReadProductChanges()
{
    // Tables older than the catalogue: it is learned from the order rows, as a workbook's is.
    if (version_ < 4) {
        products_ = {-1, catalogue::TRows(catalogue::Learn(
                             ReadOrders("ORDER BY position")))};
        return;
    }
    const QStringList state =
        conn_->Query("SELECT (SELECT revision FROM products_state), (SELECT count(*) FROM products)").value(0);
    const qint64 revision = state.value(0).toLongLong();
    const int count = state.value(1).toInt();
    if (revision == products_.revision && count == products_.entries.Size())
        return;
    const auto read = [&](const QString& rest, const QStringList& params) {
        return server_schema::ReadRows(*conn_, "products", server_schema::kProductColumns, version_, rest, params);
    };
    // Entries removed leave the ones read before more than the server has: those are read whole.
    if (products_.revision >= 0) {
        catalogue::TRows entries = products_.entries;
        entries.Put(read("WHERE revision > $1 ORDER BY revision", {QString::number(products_.revision)}));
        if (entries.Size() == count) {
            products_ = {revision, entries};
            return;
        }
    }
    products_ = {revision, catalogue::TRows(read("ORDER BY revision, key", {}))};
}

void TServerRegister::LockCatalogue()
{
    // Other managers' changes wait until this one commits, so that the catalogue a change is made
    // from is the one it changes; reading goes on meanwhile. Every change takes this lock before
    // the revision's row: taken in the other order by two of them, each would wait for the other.
    conn_->Execute("LOCK TABLE products IN EXCLUSIVE MODE");
}

qint64 TServerRegister::NextProductsRevision()
{
    return conn_->Query("UPDATE products_state SET revision = revision + 1 RETURNING revision").value(0).value(0).toLongLong();
}

void TServerRegister::PutProducts(const QVector<QStringList>& Rows)
{
    if (Rows.isEmpty())
        return;
    InAction([&] {
        LockCatalogue();
        const QString revision = QString::number(NextProductsRevision());
        // One statement may not write a key twice: the last of a file's duplicates stands.
        catalogue::TRows unique;
        unique.Put(Rows);
        QVector<QStringList> rows;
        rows.reserve(unique.Size());
        for (const QStringList& entry : unique.Rows())
            rows << (QStringList{catalogue::KeyOf(entry)} + entry + QStringList{revision});
        QStringList updates;
        for (const QString& column : server_schema::kProductColumns + QStringList{"revision", "unread"})
            updates << column + " = excluded." + column;
        InsertRows(*conn_, "products", server_schema::ProductTableColumns(), rows,
                   "ON CONFLICT (key) DO UPDATE SET " + updates.join(','));
    });
}

void TServerRegister::RemoveProducts(const QStringList& Keys)
{
    if (Keys.isEmpty())
        return;
    InAction([&] {
        LockCatalogue();
        NextProductsRevision();
        for (const QString& key : Keys)
            conn_->Execute("DELETE FROM products WHERE key = $1", {key});
    });
}

void TServerRegister::ChangeCatalogue(const CatalogueChanges& Make)
{
    InAction([&] {
        LockCatalogue();
        TRegister::ChangeCatalogue(Make);
    });
}

QVector<QStringList> TServerRegister::HoldOrder(const QString& Code, const QString& Number)
{
    return InAction([&] {
        // Another program saving the same order waits here until this action ends, and then
        // finds the rows this one wrote.
        conn_->Execute("SELECT pg_advisory_xact_lock(hashtext('order ' || $1 || ' ' || $2))", {Code, Number});
        return ReadOrders("WHERE " + OrderIs("$1", "$2") + " ORDER BY position", {Code, Number});
    });
}

namespace {

// The payments' columns in the sheet's order, each read as the text the sheet keeps.
const char* const kPaymentTexts =
    "to_char(paid_on, 'DD.MM.YYYY'), replace(amount::text, '.', ','), payer, payer_inn, payer_account, document, "
    "coalesce(to_char(document_date, 'DD.MM.YYYY'), ''), replace(document_sum::text, '.', ','), purpose, order_code, "
    "source, coalesce(to_char(recorded_at, 'DD.MM.YYYY HH24:MI:SS'), ''), coalesce(recorded_by::text, '')";
constexpr int kPaymentParams = 16;  // identity, place, part and the sheet's columns

}  // namespace

void TServerRegister::RequireVersion(int Version, const char* What) const
{
    if (version_ < Version)
        throw AppError(QString("Таблицы программы на сервере %1 устроены для её прежней версии, в которой ещё не было "
                               "%2 (версия схемы %3). Запустите программу один раз под учётной записью владельца "
                               "базы данных: она обновит таблицы.")
                           .arg(Describe(), QString::fromUtf8(What))
                           .arg(version_));
}

QVector<TPayment> TServerRegister::Payments()
{
    if (version_ < kPaymentsSince)
        return {};
    const auto read = [&] {
        const server::Connection::Rows rows =
            conn_->Query(QString("SELECT %1 FROM payments ORDER BY place, part").arg(kPaymentTexts));
        return payment_row::FromRows(rows);
    };
    return ReadByRevision("payments_state", payments_, read);
}

void TServerRegister::HoldPayments()
{
    RequireVersion(kPaymentsSince, "оплат");
    // One manager at a time changes them: two loading the same statement at once would each
    // find its documents missing and record them twice. Reading goes on meanwhile.
    InAction([&] { conn_->Execute("LOCK TABLE payments IN EXCLUSIVE MODE"); });
}

void TServerRegister::PutPayments(const QVector<TPayment>& Parts, const QString& Removed)
{
    RequireVersion(kPaymentsSince, "оплат");
    InAction([&] {
        HoldPayments();
        QStringList going;
        if (!Removed.isEmpty())
            going << Removed;
        for (const TPayment& p : Parts)
            if (!going.contains(p.Identity()))
                going << p.Identity();
        // The place of the first document that goes, as a sheet keeps its rows; new ones after the last.
        const QString identities = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(going)).toJson(QJsonDocument::Compact));
        const QString goes = "identity IN (SELECT jsonb_array_elements_text($1::jsonb))";
        const QStringList places = conn_->Query("SELECT min(place), (SELECT coalesce(max(place), 0) + 1 FROM payments) "
                                                "FROM payments WHERE " + goes,
                                                {identities})
                                       .value(0);
        qint64 place = places.value(0).isEmpty() ? places.value(1).toLongLong() : places.value(0).toLongLong();
        conn_->Execute("DELETE FROM payments WHERE " + goes, {identities});
        // One place per document, its parts numbered within it.
        QVector<QStringList> rows;
        rows.reserve(Parts.size());
        QString last;
        int part = 0;
        for (const TPayment& p : Parts) {
            if (!rows.isEmpty() && p.Identity() != last) {
                ++place;
                part = 0;
            }
            last = p.Identity();
            rows << (QStringList{last, QString::number(place), QString::number(part++)} + payment_row::Cells(p));
        }
        const int chunk = 60000 / kPaymentParams;
        for (qsizetype first = 0; first < rows.size(); first += chunk) {
            const int count = int(std::min<qsizetype>(chunk, rows.size() - first));
            QStringList params;
            params.reserve(count * kPaymentParams);
            for (int r = 0; r < count; ++r)
                params += rows[first + r];
            conn_->Execute(
                "INSERT INTO payments (identity, place, part, paid_on, amount, payer, payer_inn, payer_account, document, "
                "document_date, document_sum, purpose, order_code, source, recorded_at, recorded_by) "
                "SELECT v1, v2::bigint, v3::integer, to_date(v4, 'DD.MM.YYYY'), replace(v5, ',', '.')::numeric, v6, v7, "
                "v8, v9, to_date(nullif(v10, ''), 'DD.MM.YYYY'), replace(v11, ',', '.')::numeric, v12, v13, v14, "
                "to_timestamp(nullif(v15, ''), 'DD.MM.YYYY HH24:MI:SS')::timestamp, nullif(v16, '')::integer "
                "FROM (VALUES " + ValueRows(count, kPaymentParams) + ") AS v(v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, "
                "v11, v12, v13, v14, v15, v16)",
                params);
        }
    });
}

namespace {

const char* const kShipmentTexts =
    "number::text, to_char(shipped_on, 'DD.MM.YYYY'), order_code, order_number, line::text, article, name, "
    "amount::text, measure, consignee, basis, coalesce(to_char(recorded_at, 'DD.MM.YYYY HH24:MI:SS'), ''), "
    "coalesce(recorded_by::text, '')";

}  // namespace

QVector<TShipment> TServerRegister::Shipments()
{
    if (version_ < kShipmentsSince)
        return {};
    const auto read = [&] {
        return shipment_row::FromRows(
            conn_->Query(QString("SELECT %1 FROM shipments ORDER BY place, part").arg(kShipmentTexts)));
    };
    return ReadByRevision("shipments_state", shipments_, read);
}

void TServerRegister::HoldShipments()
{
    RequireVersion(kShipmentsSince, "отгрузок");
    // One manager at a time numbers a shipment: two at once would take the same number.
    InAction([&] { conn_->Execute("LOCK TABLE shipments IN EXCLUSIVE MODE"); });
}

void TServerRegister::PutShipment(const TShipment& Shipment)
{
    RequireVersion(kShipmentsSince, "отгрузок");
    InAction([&] {
        HoldShipments();
        const QString identity = Shipment.Identity();
        const QString place = conn_->Query("SELECT coalesce((SELECT min(place) FROM shipments WHERE identity = $1), "
                                           "(SELECT coalesce(max(place), 0) + 1 FROM shipments))",
                                           {identity})
                                  .value(0)
                                  .value(0);
        conn_->Execute("DELETE FROM shipments WHERE identity = $1", {identity});
        const QVector<QStringList> rows = shipment_row::Rows(Shipment);
        constexpr int width = 3 + shipment_row::kColumns;
        QStringList params;
        for (int i = 0; i < rows.size(); ++i)
            params += QStringList{identity, place, QString::number(i)} + rows[i];
        if (rows.isEmpty())
            return;
        conn_->Execute(
            "INSERT INTO shipments (identity, place, part, number, shipped_on, order_code, order_number, line, article, "
            "name, amount, measure, consignee, basis, recorded_at, recorded_by) "
            "SELECT v1, v2::bigint, v3::integer, v4::integer, to_date(v5, 'DD.MM.YYYY'), v6, v7, v8::integer, v9, v10, "
            "v11::integer, v12, v13, v14, to_timestamp(nullif(v15, ''), 'DD.MM.YYYY HH24:MI:SS')::timestamp, "
            "nullif(v16, '')::integer FROM (VALUES " + ValueRows(int(rows.size()), width) +
                ") AS v(v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16)",
            params);
    });
}

void TServerRegister::SetManager(int Number)
{
    if (version_ < 7 || !conn_)
        return;
    try {
        conn_->Remember("orderdesk.manager", QString::number(Number));
    } catch (const ServerError&) {
        // Said again on the next connection, which the next action makes.
    }
}

QVector<TRegister::THistoryEntry> TServerRegister::OrderHistory(const QString& Code, const QString& Number)
{
    if (version_ < 7)
        return {};
    return InSnapshot([&] {
        QVector<THistoryEntry> entries;
        // One entry per action: its rows' old texts, and how many rows it left.
        for (const QStringList& row :
             conn_->Query("SELECT extract(epoch FROM min(at))::bigint, account, manager, "
                          "count(*) FILTER (WHERE change <> 'delete'), "
                          "coalesce(jsonb_agg(before ORDER BY id) FILTER (WHERE before IS NOT NULL), '[]'), "
                          "bool_and(change = 'update') "
                          "FROM trace WHERE subject = 'order' AND key = $1 GROUP BY action, account, manager "
                          "ORDER BY min(id) DESC",
                          {Code + " " + Number})) {
            THistoryEntry entry;
            entry.at = QDateTime::fromSecsSinceEpoch(row.value(0).toLongLong());
            entry.account = row.value(1);
            entry.manager = row.value(2);
            entry.linesAfter = row.value(3).toInt();
            entry.inPlace = row.value(5) == "t";
            for (const QJsonValue& before : QJsonDocument::fromJson(row.value(4).toUtf8()).array()) {
                entry.before << server_schema::TextsOf("order_lines", kOrderColumns, before.toObject());
            }
            entries << entry;
        }
        return entries;
    });
}

TRegisterSheets TServerRegister::Sheets()
{
    return InSnapshot([&] {
        return TRegisterSheets{BuyerRows(), OrderRows(), CounterText(), ProductRows(), Payments(), Shipments()};
    });
}

void TServerRegister::Fill(const TRegisterSheets& Sheets)
{
    const QVector<QStringList>& Buyers = Sheets.buyers;
    InAction([&] {
        conn_->Execute("LOCK TABLE buyers, order_lines, order_counter IN EXCLUSIVE MODE");
        const QStringList held = conn_->Query("SELECT (SELECT count(*) FROM buyers), (SELECT count(*) FROM "
                                              "order_lines), (SELECT " + CounterColumn() + " FROM order_counter)")
                                     .value(0);
        if (held.value(0) != "0" || held.value(1) != "0" || !held.value(2).isEmpty())
            throw AppError(QString("База данных на сервере %1 уже не пуста (покупателей: %2, строк заказов: %3, "
                                   "счётчик заказов: «%4»). Загрузить книгу можно только в пустую базу: "
                                   "заведите на сервере новую базу данных и укажите её в настройках.")
                               .arg(Describe(), held.value(0), held.value(1), held.value(2)));
        QVector<QStringList> buyers;
        buyers.reserve(Buyers.size());
        for (qsizetype i = 0; i < Buyers.size(); ++i)
            buyers << (QStringList{QString::number(i + 1)} + Buyers[i].mid(0, kBuyerColumns.size()));
        InsertRows(*conn_, "buyers", QStringList{"row_number"} + kBuyerColumns, buyers);
        InsertRows(*conn_, "order_lines", kOrderColumns, Sheets.orders);
        conn_->Execute("UPDATE order_counter SET " + server_schema::WriteTexts("order_counter", {"value"}, {"$1"}),
                       {Sheets.counter});
        conn_->Execute("DELETE FROM products");
        PutProducts(Sheets.products);
        if (!Sheets.payments.isEmpty())
            PutPayments(Sheets.payments, QString());
        for (const TShipment& shipment : Sheets.shipments)
            PutShipment(shipment);
        // The server learns the tables' new size now rather than whenever it gets to it: until
        // then it plans reads of a few new rows as reads of the whole table.
        conn_->Execute("ANALYZE buyers, order_lines, products");
    });
}
