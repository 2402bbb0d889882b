#include "register/server/ServerSchema.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "catalogue/Catalogue.h"
#include "register/OrderRow.h"
#include "server/ServerConnection.h"
#include "server/ServerWords.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace server_schema {

const QStringList kBuyerColumns = {
    "id",    "name", "representative", "post_representative", "legal_address", "actual_address", "mailing_address",
    "bank_name", "inn", "kpp", "ogrn", "bik", "settlement_account", "ks", "phone", "fax", "cellphone", "email",
    "action_basis", "maker"};

namespace {
// The first Count of a row's column names.
QStringList namesOf(const char* const* names, int count)
{
    QStringList list;
    for (int c = 0; c < count; ++c)
        list << QLatin1String(names[c]);
    return list;
}

// The catalogue's columns as the table was first made with them.
const QStringList kFirstProductColumns = namesOf(catalogue::kNames, catalogue::kChangedBy);
}  // namespace

const QStringList kProductColumns = namesOf(catalogue::kNames, catalogue::kColumns);

namespace {
// The orders sheet's first thirteen columns, as the first version made the table.
const QStringList kFirstOrderColumns = namesOf(order_row::kNames, order_row::kFirstColumns);
}  // namespace

const QStringList kOrderColumns = namesOf(order_row::kNames, order_row::kColumns);

namespace {

QString textColumns(const QStringList& names)
{
    QStringList parts;
    for (const QString& name : names)
        parts << name + " text NOT NULL DEFAULT ''";
    return parts.join(", ");
}

// The kinds of value the server keeps typed since version 8: each has the function that reads a
// text into its type (NULL for a text that does not read), the type, and the form the program
// writes such a value in, so that a value the program wrote reads back as the same text.
enum class Kind { Whole, Money, Date };

const struct {
    Kind kind;
    const char* reader;
    const char* type;
    const char* text;  // %1: the typed column
} kKinds[] = {
    {Kind::Whole, "orderdesk_whole", "integer", "%1::text"},
    {Kind::Money, "orderdesk_money", "numeric(15,2)", "replace(rtrim(rtrim(%1::text, '0'), '.'), '.', ',')"},
    {Kind::Date, "orderdesk_date", "date", "to_char(%1, 'DD.MM.YYYY')"},
};

const auto& kindInfo(Kind kind) { return kKinds[int(kind)]; }

// The columns the server keeps typed since version 8.
const struct {
    const char* table;
    const char* column;
    Kind kind;
} kTyped[] = {
    {"order_lines", "number", Kind::Whole},        {"order_lines", "order_date", Kind::Date},
    {"order_lines", "amount", Kind::Whole},        {"order_lines", "price", Kind::Money},
    {"order_lines", "first_ignition_cost", Kind::Money}, {"products", "price", Kind::Money},
    {"products", "first_ignition_cost", Kind::Money},    {"order_counter", "value", Kind::Whole},
};
constexpr int kTypedSince = 8;

std::optional<Kind> kindOf(const QString& table, const QString& column)
{
    for (const auto& typed : kTyped)
        if (table == QLatin1String(typed.table) && column == QLatin1String(typed.column))
            return typed.kind;
    return std::nullopt;
}

// The typed values of Columns written from the texts at Refs (SQL expressions), and last the
// side column: the texts that did not read, under their columns' names; NULL when all read.
QStringList typedValues(const QString& table, const QStringList& columns, const QStringList& refs)
{
    QStringList values;
    QStringList unread;
    for (int i = 0; i < columns.size(); ++i) {
        const std::optional<Kind> kind = kindOf(table, columns[i]);
        if (!kind) {
            values << refs[i];
            continue;
        }
        const QLatin1String reader(kindInfo(*kind).reader);
        values << QString("%1(%2)").arg(reader, refs[i]);
        unread << QString("'%1', CASE WHEN %2 <> '' AND %3(%2) IS NULL THEN %2 END").arg(columns[i], refs[i], reader);
    }
    values << (unread.isEmpty() ? QString("NULL::jsonb")
                                : "nullif(jsonb_strip_nulls(jsonb_build_object(" + unread.join(", ") + ")), '{}')");
    return values;
}

// The statement that turns a table's text columns into their types, what does not read kept
// in the side column.
QString typeColumns(const QString& table)
{
    QStringList columns;
    QStringList changes;
    for (const auto& typed : kTyped)
        if (table == QLatin1String(typed.table))
            columns << typed.column;
    const QStringList values = typedValues(table, columns, columns);
    for (int i = 0; i < columns.size(); ++i) {
        const QString type = QLatin1String(kindInfo(*kindOf(table, columns[i])).type);
        changes << QString("ALTER COLUMN %1 DROP DEFAULT, ALTER COLUMN %1 DROP NOT NULL, ALTER COLUMN %1 TYPE %2 USING %3")
                       .arg(columns[i], type, values[i]);
    }
    return QString("ALTER TABLE %1 ALTER COLUMN unread TYPE jsonb USING %2, %3")
        .arg(table, values.last(), changes.join(", "));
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
        {
            // Numbers and dates typed: the server sums and compares them, and a workbook gets them
            // back as numbers and dates. A text that does not read as its column's type is kept
            // as it was in the row's side column `unread` (the column's name, the text), so that
            // nothing is lost and the program shows it as before. What reads: whole numbers with
            // an optional sign; money with a decimal comma or point, thousands grouped by spaces
            // (no-break ones too), at most 13 digits before it and 2 after; dates as dd.mm.yyyy.
            "CREATE FUNCTION orderdesk_whole(t text) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$ "
            "DECLARE s text := btrim(t); BEGIN "
            "IF s !~ '^[+-]?[0-9]{1,10}$' THEN RETURN NULL; END IF; "
            "IF abs(s::numeric) > 2147483647 THEN RETURN NULL; END IF; "
            "RETURN s::integer; END $$",
            "CREATE FUNCTION orderdesk_money(t text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$ "
            "DECLARE s text := btrim(translate(t, chr(160) || chr(8239), '  ')); BEGIN "
            "IF s !~ '^[+-]?([0-9]+|[0-9]{1,3}( [0-9]{3})+)([.,][0-9]+)?$' THEN RETURN NULL; END IF; "
            "s := replace(replace(s, ' ', ''), ',', '.'); "
            "IF s::numeric <> round(s::numeric, 2) THEN RETURN NULL; END IF; "
            "IF abs(s::numeric) >= 1e13 THEN RETURN NULL; END IF; "
            "RETURN round(s::numeric, 2); END $$",
            "CREATE FUNCTION orderdesk_date(t text) RETURNS date LANGUAGE plpgsql IMMUTABLE AS $$ "
            "DECLARE s text := btrim(t); d integer; m integer; y integer; BEGIN "
            "IF s !~ '^[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}$' THEN RETURN NULL; END IF; "
            "d := substr(s, 1, 2)::integer; m := substr(s, 4, 2)::integer; y := substr(s, 7, 4)::integer; "
            "IF y < 1 OR m < 1 OR m > 12 OR d < 1 THEN RETURN NULL; END IF; "
            "IF d > extract(day FROM make_date(y, m, 1) + interval '1 month' - interval '1 day') THEN RETURN NULL; "
            "END IF; RETURN make_date(y, m, d); END $$",
            "ALTER TABLE order_lines ADD COLUMN unread jsonb",
            typeColumns("order_lines"),
            "ALTER TABLE products ADD COLUMN unread jsonb",
            typeColumns("products"),
            "ALTER TABLE order_counter ADD COLUMN unread jsonb",
            typeColumns("order_counter"),
            // The owner check and the trace read an order's number as they did its text.
            "CREATE FUNCTION orderdesk_order_owner(code text, number integer) RETURNS integer LANGUAGE sql "
            "IMMUTABLE AS $$ SELECT orderdesk_order_owner(code, number::text) $$",
            "CREATE OR REPLACE FUNCTION orderdesk_trace_key(subject text, r jsonb) RETURNS text LANGUAGE sql "
            "IMMUTABLE AS $$ SELECT CASE subject WHEN 'order' THEN (r->>'code') || ' ' || "
            "coalesce(r->'unread'->>'number', r->>'number', '') "
            "WHEN 'buyer' THEN r->>'row_number' ELSE r->>'key' END $$",
            // Every program holding order rows reads them anew: their texts took the typed form.
            "UPDATE order_lines_state SET revision = revision + 1, reload_from = revision + 1",
        },
        {
            // Payments from buyers: one row per part of a bank document (a document split over
            // several invoices has several, the parts of one document sharing its identity and its
            // place). Typed from the start: only the program writes them. Any manager records them.
            "CREATE TABLE payments (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
            "identity text NOT NULL, place bigint NOT NULL, part integer NOT NULL, "
            "paid_on date NOT NULL, amount numeric(15,2) NOT NULL, payer text NOT NULL DEFAULT '', "
            "payer_inn text NOT NULL DEFAULT '', payer_account text NOT NULL DEFAULT '', "
            "document text NOT NULL DEFAULT '', document_date date, document_sum numeric(15,2) NOT NULL, "
            "purpose text NOT NULL DEFAULT '', order_code text NOT NULL DEFAULT '', source text NOT NULL DEFAULT '', "
            "recorded_at timestamp, recorded_by integer)",
            "CREATE INDEX payments_identity ON payments (identity)",
            "CREATE INDEX payments_order ON payments (order_code)",
            // Counted up by every statement that changes them: a program reads them again only then.
            "CREATE TABLE payments_state (single boolean PRIMARY KEY DEFAULT true CHECK (single), "
            "revision bigint NOT NULL DEFAULT 0)",
            "INSERT INTO payments_state DEFAULT VALUES",
            "CREATE FUNCTION payments_count_revision() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
            "SET search_path FROM CURRENT AS $$ BEGIN UPDATE payments_state SET revision = revision + 1; "
            "RETURN NULL; END $$",
            "CREATE TRIGGER payments_count_revision AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON payments "
            "FOR EACH STATEMENT EXECUTE FUNCTION payments_count_revision()",
            "CREATE OR REPLACE FUNCTION orderdesk_trace_key(subject text, r jsonb) RETURNS text LANGUAGE sql "
            "IMMUTABLE AS $$ SELECT CASE subject WHEN 'order' THEN (r->>'code') || ' ' || "
            "coalesce(r->'unread'->>'number', r->>'number', '') "
            "WHEN 'buyer' THEN r->>'row_number' WHEN 'payment' THEN r->>'identity' ELSE r->>'key' END $$",
            "CREATE TRIGGER payments_trace_insert AFTER INSERT ON payments REFERENCING NEW TABLE AS new_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('payment')",
            "CREATE TRIGGER payments_trace_delete AFTER DELETE ON payments REFERENCING OLD TABLE AS old_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('payment')",
        },
        {
            // Shipments: one row per order line shipped, the lines of one shipment sharing its
            // identity (its number and year) and its place; numbered within the year of its date.
            "CREATE TABLE shipments (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
            "identity text NOT NULL, place bigint NOT NULL, part integer NOT NULL, "
            "number integer NOT NULL, shipped_on date NOT NULL, order_code text NOT NULL, order_number text NOT NULL, "
            "line integer NOT NULL, article text NOT NULL DEFAULT '', name text NOT NULL DEFAULT '', "
            "amount integer NOT NULL, measure text NOT NULL DEFAULT '', consignee text NOT NULL DEFAULT '', "
            "basis text NOT NULL DEFAULT '', recorded_at timestamp, recorded_by integer)",
            "CREATE INDEX shipments_identity ON shipments (identity)",
            "CREATE INDEX shipments_order ON shipments (order_code, order_number)",
            "CREATE TABLE shipments_state (single boolean PRIMARY KEY DEFAULT true CHECK (single), "
            "revision bigint NOT NULL DEFAULT 0)",
            "INSERT INTO shipments_state DEFAULT VALUES",
            "CREATE FUNCTION shipments_count_revision() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
            "SET search_path FROM CURRENT AS $$ BEGIN UPDATE shipments_state SET revision = revision + 1; "
            "RETURN NULL; END $$",
            "CREATE TRIGGER shipments_count_revision AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON shipments "
            "FOR EACH STATEMENT EXECUTE FUNCTION shipments_count_revision()",
            "CREATE OR REPLACE FUNCTION orderdesk_trace_key(subject text, r jsonb) RETURNS text LANGUAGE sql "
            "IMMUTABLE AS $$ SELECT CASE subject WHEN 'order' THEN (r->>'code') || ' ' || "
            "coalesce(r->'unread'->>'number', r->>'number', '') "
            "WHEN 'buyer' THEN r->>'row_number' WHEN 'payment' THEN r->>'identity' "
            "WHEN 'shipment' THEN r->>'identity' ELSE r->>'key' END $$",
            "CREATE TRIGGER shipments_trace_insert AFTER INSERT ON shipments REFERENCING NEW TABLE AS new_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('shipment')",
            "CREATE TRIGGER shipments_trace_delete AFTER DELETE ON shipments REFERENCING OLD TABLE AS old_rows "
            "FOR EACH STATEMENT EXECUTE FUNCTION orderdesk_trace('shipment')",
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
    InsertRows(c, "products", QStringList{"key"} + kFirstProductColumns + QStringList{"revision"}, rows, QString(), 4);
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
                const QVector<QStringList>& rows, const QString& onConflict, int version)
{
    const int width = int(columns.size());
    const bool typed = version >= kTypedSince && std::any_of(columns.cbegin(), columns.cend(), [&](const QString& column) {
                           return kindOf(table, column).has_value();
                       });
    // Typed columns take the texts through their readers, the side column what does not read;
    // the other parameters go straight into their columns, which give them their types.
    // One row's expressions as pieces of text, each followed by the column whose parameter goes
    // after it (-1 after the last).
    QVector<QPair<QString, int>> pieces;
    if (typed) {
        QStringList refs;
        for (int i = 0; i < width; ++i)
            refs << QString("\x01%1\x02").arg(i);
        const QString valueRow = "(" + typedValues(table, columns, refs).join(',') + ")";
        qsizetype at = 0;
        for (qsizetype open = valueRow.indexOf('\x01'); open >= 0; open = valueRow.indexOf('\x01', at)) {
            const qsizetype close = valueRow.indexOf('\x02', open);
            pieces << qMakePair(valueRow.mid(at, open - at), valueRow.mid(open + 1, close - open - 1).toInt());
            at = close + 1;
        }
        pieces << qMakePair(valueRow.mid(at), -1);
    }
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
        QString values;
        if (typed) {
            QStringList all;
            all.reserve(count);
            for (int r = 0; r < count; ++r) {
                QString one;
                for (const auto& [text, col] : pieces) {
                    one += text;
                    if (col >= 0)
                        one += "$" + QString::number(r * width + col + 1);
                }
                all << one;
            }
            values = all.join(',');
        } else {
            values = ValueRows(count, width);
        }
        c.Execute(QString("INSERT INTO %1 (%2) VALUES %3 %4")
                      .arg(table, columns.join(',') + (typed ? ",unread" : ""), values, onConflict),
                  params);
    }
}

QString WriteTexts(const QString& table, const QStringList& columns, const QStringList& params, int version)
{
    QStringList values = params;
    QStringList names = columns;
    if (version >= kTypedSince) {
        values = typedValues(table, columns, params);
        names << "unread";
    }
    QStringList sets;
    for (int i = 0; i < names.size(); ++i)
        sets << names[i] + " = " + values[i];
    return sets.join(", ");
}

namespace {

// Every table the program makes, in the order it made them.
const QStringList kTables = {"buyers",       "order_lines",  "order_counter", "order_lines_state",
                             "order_lines_changes", "actions_done", "products",   "products_state",
                             "managers",     "trace",        "buyers_state",  "payments",
                             "payments_state", "shipments",  "shipments_state"};

const struct {
    const char* column;
    int version;
} kAddedColumns[] = {{"buyer_inn", 5}, {"buyer_kpp", 5}, {"changed_by", 6}};

}  // namespace

QString TextOf(const QString& table, const QString& column, int version)
{
    if (const std::optional<Kind> kind = kindOf(table, column); kind && version >= kTypedSince)
        return QString("coalesce(unread->>'%1', %2, '')").arg(column, QString(QLatin1String(kindInfo(*kind).text)).arg(column));
    for (const auto& added : kAddedColumns)
        if (column == QLatin1String(added.column) && version < added.version)
            return "''::text";
    return column;
}

QStringList TextsOf(const QString& table, const QStringList& columns, const QJsonObject& row)
{
    const QJsonObject unread = row.value("unread").toObject();
    QStringList texts;
    for (const QString& column : columns) {
        const QJsonValue value = row.value(column);
        const std::optional<Kind> kind = kindOf(table, column);
        const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
        if (unread.contains(column))
            texts << unread.value(column).toString();
        else if (kind == Kind::Date && date.isValid())
            texts << FormatShortDate(date);
        else if (kind && value.isDouble())
            texts << (kind == Kind::Whole ? FormatWhole(qint64(value.toDouble())) : FormatGeneral(value.toDouble()));
        else  // a text, or one kept before the columns were typed
            texts << value.toString();
    }
    return texts;
}

server::Connection::Rows ReadRows(server::Connection& c, const QString& table, const QStringList& columns, int version,
                                  const QString& rest, const QStringList& params, QVector<qint64>* keys)
{
    // Typed values travel in their cheapest forms (a date as its day from 2000, which no DateStyle
    // of the server changes) and take the program's as the answer is read: the server's own
    // formatting took a third more of the first read of 100,000 rows. A text kept in `unread`
    // comes marked, and as it is.
    QStringList select;
    QVector<std::optional<Kind>> kinds;
    for (const QString& column : columns) {
        const std::optional<Kind> kind = version >= kTypedSince ? kindOf(table, column) : std::nullopt;
        kinds << kind;
        if (!kind) {
            const QString text = TextOf(table, column, version);
            select << (text == column ? column : text + " AS " + column);
            continue;
        }
        select << QString("coalesce(chr(1) || (unread->>'%1'), (%2)::text)")
                      .arg(column, kind == Kind::Date ? column + " - date '2000-01-01'" : column);
    }
    if (keys)
        kinds.removeFirst();
    const auto cell = [&kinds](int column, QString text) {
        if (text.startsWith(QChar(1)))
            return text.mid(1);
        const std::optional<Kind> kind = kinds.value(column);
        if (text.isEmpty() || !kind || kind == Kind::Whole)
            return text;
        if (kind == Kind::Date)
            return FormatShortDate(QDate(2000, 1, 1).addDays(text.toLongLong()));
        // numeric(15,2): "1500.50" is the program's 1500,5.
        while (text.endsWith('0') && text.contains('.'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
        return text.replace('.', ',');
    };
    return c.QueryAs("SELECT " + select.join(',') + " FROM " + table + " " + rest, params, cell, keys);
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
            if (v == kTypedSince)
                found.keptAsText =
                    c.Query("SELECT (SELECT count(*) FROM order_lines, jsonb_object_keys(unread)) + "
                            "(SELECT count(*) FROM products, jsonb_object_keys(unread)) + "
                            "(SELECT count(*) FROM order_counter, jsonb_object_keys(unread))")
                        .value(0)
                        .value(0)
                        .toLongLong();
            c.Execute("INSERT INTO orderdesk_schema (version) VALUES ($1)", {QString::number(v)});
        }
        found.version = upTo;
    });
    return found;
}

}  // namespace server_schema
