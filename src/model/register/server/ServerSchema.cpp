#include "register/server/ServerSchema.h"

#include "platform/AppError.h"
#include "register/Catalogue.h"
#include "server/ServerConnection.h"
#include "server/ServerWords.h"

#include <algorithm>

namespace server_schema {

const QStringList kBuyerColumns = {
    "id",    "name", "representative", "post_representative", "legal_address", "actual_address", "mailing_address",
    "bank_name", "inn", "kpp", "ogrn", "bik", "settlement_account", "ks", "phone", "fax", "cellphone", "email",
    "action_basis", "maker"};

namespace {
// The catalogue's columns as the table was first made with them.
const QStringList kFirstProductColumns = {"article", "name", "measure", "price", "power", "hopper_size", "maker",
                                          "first_ignition_cost", "changed"};
}  // namespace

const QStringList kProductColumns = kFirstProductColumns + QStringList{"changed_by"};

namespace {
// The orders sheet's first thirteen columns, as the first version made the table.
const QStringList kFirstOrderColumns = {"number", "order_date", "buyer_name", "article", "name",
                                        "power",  "hopper_size", "amount",    "measure", "price",
                                        "first_ignition_cost", "maker", "code"};
}  // namespace

const QStringList kOrderColumns = kFirstOrderColumns + QStringList{"buyer_inn", "buyer_kpp"};

namespace {

QString textColumns(const QStringList& names)
{
    QStringList parts;
    for (const QString& name : names)
        parts << name + " text NOT NULL DEFAULT ''";
    return parts.join(", ");
}

// Each version's statements, in order; a new version is added at the end, never changed.
QVector<QStringList> migrations()
{
    return {
        {
            "CREATE TABLE buyers (row_number integer PRIMARY KEY CHECK (row_number > 0), " +
                textColumns(kBuyerColumns) + ")",
            "CREATE TABLE order_lines (position bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, " +
                textColumns(kFirstOrderColumns) + ")",
            "CREATE INDEX order_lines_order ON order_lines (code, number)",
            "CREATE TABLE order_counter (single boolean PRIMARY KEY DEFAULT true CHECK (single), "
            "value text NOT NULL DEFAULT '')",
            "INSERT INTO order_counter DEFAULT VALUES",
        },
        {
            // What changed in order_lines, so that a program holding its rows reads only that:
            // every statement that changes them counts one revision up first (and holds the row
            // until it commits, so that rows are numbered in the order their actions commit);
            // the rows it deletes or changes are logged under that revision. A TRUNCATE cannot
            // be followed row by row: every program reads the rows anew.
            "CREATE TABLE order_lines_state (single boolean PRIMARY KEY DEFAULT true CHECK (single), "
            "revision bigint NOT NULL DEFAULT 0, reload_from bigint NOT NULL DEFAULT 0)",
            "INSERT INTO order_lines_state DEFAULT VALUES",
            "CREATE TABLE order_lines_changes (revision bigint NOT NULL, position bigint NOT NULL)",
            "CREATE INDEX order_lines_changes_revision ON order_lines_changes (revision)",
            "CREATE FUNCTION order_lines_count_revision() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF TG_OP = 'TRUNCATE' THEN "
            "UPDATE order_lines_state SET revision = revision + 1, reload_from = revision + 1; "
            "ELSE UPDATE order_lines_state SET revision = revision + 1; END IF; "
            "RETURN NULL; END $$",
            "CREATE TRIGGER order_lines_count_revision BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON order_lines "
            "FOR EACH STATEMENT EXECUTE FUNCTION order_lines_count_revision()",
            "CREATE FUNCTION order_lines_log_change() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "INSERT INTO order_lines_changes (revision, position) SELECT revision, OLD.position FROM order_lines_state; "
            "RETURN NULL; END $$",
            "CREATE TRIGGER order_lines_log_change AFTER UPDATE OR DELETE ON order_lines "
            "FOR EACH ROW EXECUTE FUNCTION order_lines_log_change()",
        },
        {
            // Every action leaves its id made by the program, in its own transaction: when the
            // answer to its COMMIT is lost, the program asks whether the action is there.
            "CREATE TABLE actions_done (id uuid PRIMARY KEY, done_at timestamptz NOT NULL DEFAULT now())",
        },
        {
            // The catalogue of goods, one row per key the program makes of the article (or the
            // name). Every statement that changes it takes the next revision of products_state
            // first and holds that row until it commits, so revisions commit in order and a
            // program reads only the entries changed since its last read.
            "CREATE TABLE products (key text PRIMARY KEY, " + textColumns(kFirstProductColumns) +
                ", revision bigint NOT NULL DEFAULT 0)",
            "CREATE INDEX products_revision ON products (revision)",
            "CREATE TABLE products_state (single boolean PRIMARY KEY DEFAULT true CHECK (single), "
            "revision bigint NOT NULL DEFAULT 0)",
            "INSERT INTO products_state DEFAULT VALUES",
        },
        {
            // The buyer an order was made for, by INN and KPP: two buyers may share a name.
            "ALTER TABLE order_lines ADD COLUMN buyer_inn text NOT NULL DEFAULT '', "
            "ADD COLUMN buyer_kpp text NOT NULL DEFAULT ''",
        },
        {
            // Who changed an entry last: a manager whose change would undo another's is told whose.
            "ALTER TABLE products ADD COLUMN changed_by text NOT NULL DEFAULT ''",
        },
        {
            // Every statement that changes the buyers counts their revision up: a program holding
            // the list reads it again only when it changed (20,000 buyers, read at every window).
            "CREATE TABLE buyers_state (single boolean PRIMARY KEY DEFAULT true CHECK (single), "
            "revision bigint NOT NULL DEFAULT 0)",
            "INSERT INTO buyers_state DEFAULT VALUES",
            "CREATE FUNCTION buyers_count_revision() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
            "SET search_path FROM CURRENT AS $$ BEGIN UPDATE buyers_state SET revision = revision + 1; "
            "RETURN NULL; END $$",
            "CREATE TRIGGER buyers_count_revision AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON buyers "
            "FOR EACH STATEMENT EXECUTE FUNCTION buyers_count_revision()",
            // Managers with accounts of their own: the account's manager number, and whether he may
            // change every manager's orders. While the table is empty, one shared account does all.
            "CREATE TABLE managers (account text PRIMARY KEY, number integer NOT NULL CHECK (number > 0), "
            "senior boolean NOT NULL DEFAULT false)",
            // The manager's number at the head of an order's code (the number, the date as ddmm,
            // the order's number); NULL for a code that names none.
            "CREATE FUNCTION orderdesk_order_owner(code text, number text) RETURNS integer LANGUAGE sql IMMUTABLE "
            "AS $$ SELECT CASE WHEN length(code) > length(number) + 4 AND "
            "left(code, length(code) - length(number) - 4) ~ '^[0-9]{1,9}$' "
            "THEN left(code, length(code) - length(number) - 4)::integer END $$",
            // A manager changes only his own orders unless he is senior; pointing orders at a
            // corrected buyer changes no order. Run as the tables' owner, so that the managers
            // table need not be readable by every account; the account is the session's.
            "CREATE FUNCTION orderdesk_check_order_owner() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
            "SET search_path FROM CURRENT AS $$ DECLARE me record; owner integer; BEGIN "
            "IF NOT EXISTS (SELECT 1 FROM managers) THEN RETURN coalesce(NEW, OLD); END IF; "
            "SELECT number, senior INTO me FROM managers WHERE account = session_user; "
            "IF NOT FOUND THEN RAISE EXCEPTION USING ERRCODE = 'OD001', MESSAGE = format("
            "'учётной записи «%s» нет среди менеджеров базы (таблица managers): попросите администратора добавить её', session_user); END IF; "
            "IF me.senior THEN RETURN coalesce(NEW, OLD); END IF; "
            "IF TG_OP = 'UPDATE' AND to_jsonb(NEW) - 'buyer_name' - 'buyer_inn' - 'buyer_kpp' = "
            "to_jsonb(OLD) - 'buyer_name' - 'buyer_inn' - 'buyer_kpp' THEN RETURN NEW; END IF; "
            "IF TG_OP <> 'INSERT' THEN owner := orderdesk_order_owner(OLD.code, OLD.number); "
            "IF owner IS DISTINCT FROM me.number THEN RAISE EXCEPTION USING ERRCODE = 'OD002', MESSAGE = format("
            "'заказ № %s — заказ %s: менять его может только он сам или старший менеджер', OLD.code, "
            "coalesce('менеджера ' || owner, 'без менеджера')); END IF; END IF; "
            "IF TG_OP <> 'DELETE' THEN owner := orderdesk_order_owner(NEW.code, NEW.number); "
            "IF owner IS DISTINCT FROM me.number THEN RAISE EXCEPTION USING ERRCODE = 'OD002', MESSAGE = format("
            "'заказ № %s — заказ %s, а учётная запись «%s» — менеджер %s: сохранять его может только он сам или "
            "старший менеджер', NEW.code, coalesce('менеджера ' || owner, 'без менеджера'), session_user, me.number); "
            "END IF; END IF; RETURN coalesce(NEW, OLD); END $$",
            // The session's account as the register knows it: whether managers have accounts of
            // their own at all, and this one's number and seniority (none when it is not listed).
            "CREATE FUNCTION orderdesk_me(OUT per_manager boolean, OUT number integer, OUT senior boolean) "
            "LANGUAGE sql STABLE SECURITY DEFINER SET search_path FROM CURRENT AS $$ "
            "SELECT EXISTS (SELECT 1 FROM managers), m.number, coalesce(m.senior, false) FROM (SELECT 1) one "
            "LEFT JOIN managers m ON m.account = session_user $$",
            "CREATE TRIGGER order_lines_owner BEFORE INSERT OR UPDATE OR DELETE ON order_lines "
            "FOR EACH ROW EXECUTE FUNCTION orderdesk_check_order_owner()",
            // What was there before each change of an order, a buyer or a catalogue entry, who
            // made it (the session's account and the manager number the program said) and when.
            // Written by the owner's function: an account may read the trace but not write it.
            "CREATE TABLE trace (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
            "at timestamptz NOT NULL DEFAULT now(), action bigint NOT NULL DEFAULT txid_current(), "
            "account text NOT NULL, manager text NOT NULL, subject text NOT NULL, key text NOT NULL, "
            "change text NOT NULL, before jsonb)",
            "CREATE INDEX trace_subject ON trace (subject, key)",
            // One statement's rows at a time (an import writes a hundred thousand of them).
            "CREATE FUNCTION orderdesk_trace() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
            "SET search_path FROM CURRENT AS $$ DECLARE who text := session_user; "
            "manager text := coalesce(current_setting('orderdesk.manager', true), ''); BEGIN "
            "IF TG_OP = 'INSERT' THEN "
            "INSERT INTO trace (account, manager, subject, key, change) SELECT who, manager, TG_ARGV[0], "
            "orderdesk_trace_key(TG_ARGV[0], to_jsonb(n)), 'insert' FROM new_rows n; "
            "ELSE "
            "INSERT INTO trace (account, manager, subject, key, change, before) SELECT who, manager, TG_ARGV[0], "
            "orderdesk_trace_key(TG_ARGV[0], to_jsonb(o)), lower(TG_OP), to_jsonb(o) FROM old_rows o; "
            "END IF; RETURN NULL; END $$",
            "CREATE FUNCTION orderdesk_trace_key(subject text, r jsonb) RETURNS text LANGUAGE sql IMMUTABLE AS $$ "
            "SELECT CASE subject WHEN 'order' THEN (r->>'code') || ' ' || (r->>'number') "
            "WHEN 'buyer' THEN r->>'row_number' ELSE r->>'key' END $$",
            "CREATE TRIGGER order_lines_trace_insert AFTER INSERT ON order_lines REFERENCING NEW TABLE AS new_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('order')",
            "CREATE TRIGGER order_lines_trace_update AFTER UPDATE ON order_lines REFERENCING OLD TABLE AS old_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('order')",
            "CREATE TRIGGER order_lines_trace_delete AFTER DELETE ON order_lines REFERENCING OLD TABLE AS old_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('order')",
            "CREATE TRIGGER buyers_trace_insert AFTER INSERT ON buyers REFERENCING NEW TABLE AS new_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('buyer')",
            "CREATE TRIGGER buyers_trace_update AFTER UPDATE ON buyers REFERENCING OLD TABLE AS old_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('buyer')",
            "CREATE TRIGGER buyers_trace_delete AFTER DELETE ON buyers REFERENCING OLD TABLE AS old_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('buyer')",
            "CREATE TRIGGER products_trace_insert AFTER INSERT ON products REFERENCING NEW TABLE AS new_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('product')",
            "CREATE TRIGGER products_trace_update AFTER UPDATE ON products REFERENCING OLD TABLE AS old_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('product')",
            "CREATE TRIGGER products_trace_delete AFTER DELETE ON products REFERENCING OLD TABLE AS old_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('product')",
        },
    };
}

// The catalogue learned from the order rows already on the server, as a workbook learns it.
void learnProducts(server::Connection& c)
{
    const QVector<QStringList> orderRows =
        c.Query("SELECT " + kFirstOrderColumns.join(',') + " FROM order_lines ORDER BY position");
    const QVector<QStringList> learned = catalogue::Learn(orderRows);
    if (learned.isEmpty())
        return;
    c.Execute("UPDATE products_state SET revision = 1");
    QVector<QStringList> rows;
    rows.reserve(learned.size());
    for (const QStringList& entry : learned)
        rows << (QStringList{catalogue::KeyOf(entry)} + entry.mid(0, kFirstProductColumns.size()) + QStringList{"1"});
    InsertRows(c, "products", QStringList{"key"} + kFirstProductColumns + QStringList{"revision"}, rows);
}

}  // namespace

QStringList ProductTableColumns() { return QStringList{"key"} + kProductColumns + QStringList{"revision"}; }

namespace {

// Any number the programs agree on: two of them preparing the schema at once take turns.
const QString kSchemaLock = QStringLiteral("7310443");

}  // namespace

QString ValueRows(int count, int width)
{
    QStringList rows;
    rows.reserve(count);
    int n = 0;
    for (int r = 0; r < count; ++r) {
        QStringList cells;
        for (int c = 0; c < width; ++c)
            cells << "$" + QString::number(++n);
        rows << "(" + cells.join(',') + ")";
    }
    return rows.join(',');
}

void InsertRows(server::Connection& c, const QString& table, const QStringList& columns,
                const QVector<QStringList>& rows, const QString& onConflict)
{
    const int width = int(columns.size());
    const int chunk = 60000 / width;
    for (qsizetype first = 0; first < rows.size(); first += chunk) {
        const int count = int(std::min<qsizetype>(chunk, rows.size() - first));
        QStringList params;
        params.reserve(count * width);
        for (int r = 0; r < count; ++r) {
            const QStringList& row = rows[first + r];
            for (int col = 0; col < width; ++col)
                params << row.value(col);
        }
        c.Execute(QString("INSERT INTO %1 (%2) VALUES %3 %4")
                      .arg(table, columns.join(','), ValueRows(count, width), onConflict),
                  params);
    }
}

namespace {

// Every table the program makes, in the order it made them.
const QStringList kTables = {"buyers",       "order_lines",  "order_counter", "order_lines_state",
                             "order_lines_changes", "actions_done", "products",   "products_state",
                             "managers",     "trace",        "buyers_state"};

const struct {
    const char* column;
    int version;
} kAddedColumns[] = {{"buyer_inn", 5}, {"buyer_kpp", 5}, {"changed_by", 6}};

}  // namespace

QStringList ColumnsAsOf(const QStringList& columns, int version)
{
    QStringList read = columns;
    for (QString& column : read)
        for (const auto& added : kAddedColumns)
            if (column == QLatin1String(added.column) && version < added.version)
                column = "''::text AS " + column;
    return read;
}

TFound Look(server::Connection& c)
{
    TFound found;
    const QStringList account =
        c.Query("SELECT current_user, current_setting('transaction_read_only') = 'on' OR "
                "current_setting('default_transaction_read_only') = 'on', "
                "to_regclass('orderdesk_schema') IS NOT NULL, "
                "has_schema_privilege(current_schema(), 'CREATE')")
            .value(0);
    found.account = account.value(0);
    const bool readOnly = account.value(1) == "t";
    const bool ours = account.value(2) == "t";
    const bool mayCreate = account.value(3) == "t";
    if (ours)
        found.version = c.Query("SELECT coalesce(max(version), 0) FROM orderdesk_schema").value(0).value(0).toInt();
    if (found.version == 0) {
        // The rights are said even when the tables refuse the register: they are the account's.
        found.mayWrite = !readOnly && mayCreate;
        // Another program's table under one of the names this one would make: creating ours would
        // fail half-way, and writing into it would spoil that program's data.
        QStringList checks;
        for (const QString& table : kTables)
            checks << QString("to_regclass('%1') IS NOT NULL").arg(table);
        const QStringList taken = c.Query("SELECT " + checks.join(',')).value(0);
        for (int i = 0; i < kTables.size(); ++i)
            if (taken.value(i) == "t") {
                found.refusal =
                    QString("В базе данных на сервере %1 %2").arg(c.Describe(), server_words::ForeignTable(kTables[i]));
                return found;
            }
        if (!found.mayWrite)
            found.refusal = QString("Таблиц программы в базе данных на сервере %1 ещё нет, а учётная запись «%2» не может "
                                    "их сделать (%3). Подключитесь в первый раз под учётной записью владельца базы "
                                    "данных или попросите администратора сервера дать этой право CREATE.")
                                .arg(c.Describe(), found.account,
                                     readOnly ? QString("она может только читать") : QString("нет права CREATE"));
        return found;
    }
    found.mayWrite = !readOnly && c.Query("SELECT has_table_privilege('order_lines', 'INSERT')").value(0).value(0) == "t";
    if (found.version > kVersion) {
        found.refusal = QString("База данных на сервере %1 устроена для более новой версии программы (версия схемы %2, "
                                "эта программа знает версии до %3). Обновите программу на этом компьютере.")
                            .arg(c.Describe())
                            .arg(found.version)
                            .arg(kVersion);
        return found;
    }
    if (found.version < kVersion && found.mayWrite) {
        // Bringing the tables up to date changes them: only their owner (or a member of its role) may.
        const QStringList owner =
            c.Query("SELECT pg_get_userbyid(relowner), pg_has_role(relowner, 'USAGE') FROM pg_class "
                    "WHERE oid = 'order_lines'::regclass")
                .value(0);
        if (owner.value(1) != "t")
            found.refusal = QString("Таблицы программы в базе данных на сервере %1 устроены для её прежней версии "
                                    "(версия схемы %2, нужна %3), а обновить их может только их владелец «%4». "
                                    "Запустите эту версию программы один раз под его учётной записью (или попросите "
                                    "администратора сервера), затем снова под своей.")
                                .arg(c.Describe())
                                .arg(found.version)
                                .arg(kVersion)
                                .arg(owner.value(0));
    }
    return found;
}

TFound Prepare(server::Connection& c, int upTo)
{
    const QVector<QStringList> steps = migrations();
    TFound found;
    c.Transaction([&] {
        c.Execute("SELECT pg_advisory_xact_lock(" + kSchemaLock + ")");
        found = Look(c);
        if (!found.refusal.isEmpty())
            throw AppError(found.refusal);
        // An account that may only read finds the tables as they are: it reads them so.
        if (!found.mayWrite || found.version >= upTo)
            return;
        if (found.version == 0)
            c.Execute("CREATE TABLE orderdesk_schema (version integer PRIMARY KEY, "
                      "applied timestamptz NOT NULL DEFAULT now())");
        for (int v = found.version + 1; v <= upTo; ++v) {
            for (const QString& statement : steps[v - 1])
                c.Execute(statement);
            if (v == 4)
                learnProducts(c);
            c.Execute("INSERT INTO orderdesk_schema (version) VALUES ($1)", {QString::number(v)});
        }
        found.version = upTo;
    });
    return found;
}

}  // namespace server_schema
