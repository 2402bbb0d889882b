/*
 * Holds the register's sheets as rows in memory, filled either from an open workbook or straight
 * from a file, and carries out journal records on them. A record's application reports what it
 * changed and, when asked, notes what is needed to take it back; reverting relies on those notes
 * and on the rows standing as that application left them. Sheet rows count from 1 while the
 * vectors count from 0, hence the many steps by one. The catalogue, payments and shipments are
 * optional and stand in a chain, each counted only when the one before it is there. Two copies can
 * also be compared, which gives the first difference in words.
 */
#include "register/workbook/RegisterCopy.h"

#include "platform/Formats.h"
#include "register/RowsByIdentity.h"
#include "register/workbook/uDataBase.h"
#include "platform/XlsSheets.h"

#include <QSet>

#include <algorithm>

namespace {

// The first row whose column 1 is empty.
qint32 firstEmpty(const QVector<QStringList>& rows)
{
    // A gap inside the sheet wins over its end: column 1 holding "a", "", "c" gives 2, two filled
    // rows give 3, and no rows at all give 1.
    for (qint32 i = 0; i < rows.size(); ++i)
        if (rows[i].value(0).isEmpty())
            return i + 1;
    return rows.size() + 1;
}

// A sheet's rows below its headings, blank ones at the end left out.
QVector<QStringList> belowHeadings(QVector<QStringList> rows)
{
    // The heading goes first, whatever it holds, so index 0 is the sheet's row 2. Blank rows
    // between filled ones stay, which keeps the places of those below them.
    if (!rows.isEmpty())
        rows.removeFirst();
    while (!rows.isEmpty() && rows.back().join(QString()).isEmpty())
        rows.removeLast();
    return rows;
}

// Sheet 4's entries.
QVector<QStringList> entriesOf(QVector<QStringList> rows)
{
    rows = belowHeadings(std::move(rows));
    for (QStringList& row : rows)
        row = catalogue::Whole(std::move(row));
    return rows;
}

}  // namespace

const QString& TRegisterCopy::ProductsSheetName()
{
    static const QString name = QStringLiteral("Товары");
    return name;
}

const QString& TRegisterCopy::PaymentsSheetName()
{
    static const QString name = QStringLiteral("Оплаты");
    return name;
}

const QString& TRegisterCopy::ShipmentsSheetName()
{
    static const QString name = QStringLiteral("Отгрузки");
    return name;
}

// Changes db as well: the hints for the next rows are taken from it and set back to 0, so a second
// Load searches for the first empty rows itself.
TRegisterCopy TRegisterCopy::Load(TDataBase& db)
{
    TRegisterCopy copy;
    copy.rowLimit = db.RowLimit();
    const qint32 buyerRows = db.UsedRows(kBuyersSheet);
    copy.buyers = db.GetBlock(1, 1, kBuyersSheet, kBuyerColumns, buyerRows);
    copy.orders = db.GetBlock(1, 1, kOrdersSheet, kOrderColumns, db.UsedRows(kOrdersSheet));
    copy.counter = db.GetCell(1, 1, kCounterSheet);
    // The sheet's name decides, not its mere presence: a fourth sheet under another name is not
    // read as the catalogue.
    copy.hasProducts = db.SheetName(kProductsSheet) == ProductsSheetName();
    if (copy.hasProducts)
        copy.products = catalogue::TRows(
            entriesOf(db.GetBlock(1, 1, kProductsSheet, catalogue::kColumns, db.UsedRows(kProductsSheet))));
    // A payments sheet without the catalogue before it is left unread, and so are shipments
    // without payments. Apply therefore makes the earlier sheets before a later one.
    copy.hasPayments = copy.hasProducts && db.SheetName(kPaymentsSheet) == PaymentsSheetName();
    if (copy.hasPayments)
        copy.payments =
            belowHeadings(db.GetBlock(1, 1, kPaymentsSheet, payment_row::kColumns, db.UsedRows(kPaymentsSheet)));
    copy.hasShipments = copy.hasPayments && db.SheetName(kShipmentsSheet) == ShipmentsSheetName();
    if (copy.hasShipments)
        copy.shipments =
            belowHeadings(db.GetBlock(1, 1, kShipmentsSheet, shipment_row::kColumns, db.UsedRows(kShipmentsSheet)));
    // Where the workbook was told the next rows go (once), else the first empty row, as the
    // sheets were always read.
    copy.nextBuyerRow = db.NextCompanyRow > 0 ? db.NextCompanyRow : firstEmpty(copy.buyers);
    copy.nextOrderRow = db.NextOrderRow > 0 ? db.NextOrderRow : firstEmpty(copy.orders);
    db.NextCompanyRow = 0;
    db.NextOrderRow = 0;
    return copy;
}

// Gives nothing when the file is refused. Refusal may be null; otherwise only its reason and kind
// are filled in, and it is left untouched on success.
std::optional<TRegisterCopy> TRegisterCopy::Read(const QString& Path, xls::Reading* Refusal)
{
    xls::Reading reading =
        xls::ReadSheets(Path,
                        {kBuyerColumns, kOrderColumns, 1, catalogue::kColumns, payment_row::kColumns,
                         shipment_row::kColumns},
                        3);
    if (!reading.refused.isEmpty()) {
        if (Refusal) {
            Refusal->refused = reading.refused;
            Refusal->kind = reading.kind;
        }
        return std::nullopt;
    }
    TRegisterCopy copy;
    copy.rowLimit = TDataBase::XlsRows;
    // The first three sheets are taken without asking how many there are, so this relies on a
    // reading that was not refused holding them. The later ones are looked at only after the size
    // is checked.
    copy.buyers = reading.sheets[kBuyersSheet - 1].rows;
    copy.orders = reading.sheets[kOrdersSheet - 1].rows;
    const auto& counterRows = reading.sheets[kCounterSheet - 1].rows;
    copy.counter = counterRows.isEmpty() ? QString() : counterRows.front().value(0);
    copy.nextBuyerRow = firstEmpty(copy.buyers);
    copy.nextOrderRow = firstEmpty(copy.orders);
    copy.hasProducts = reading.sheets.size() > 3 && reading.sheets[kProductsSheet - 1].name == ProductsSheetName();
    if (copy.hasProducts)
        copy.products = catalogue::TRows(entriesOf(reading.sheets[kProductsSheet - 1].rows));
    copy.hasPayments = copy.hasProducts && reading.sheets.size() > 4 &&
                       reading.sheets[kPaymentsSheet - 1].name == PaymentsSheetName();
    if (copy.hasPayments)
        copy.payments = belowHeadings(reading.sheets[kPaymentsSheet - 1].rows);
    copy.hasShipments = copy.hasPayments && reading.sheets.size() > 5 &&
                        reading.sheets[kShipmentsSheet - 1].name == ShipmentsSheetName();
    if (copy.hasShipments)
        copy.shipments = belowHeadings(reading.sheets[kShipmentsSheet - 1].rows);
    return copy;
}

// With replaying set, an order's rows are first removed wherever they already stand and then
// written, so a repeated record does not double them; otherwise they are simply appended. A given
// learned catalogue is used in place of one worked out from the orders.
TRegisterCopy::Change TRegisterCopy::Apply(const TJournal::Record& r, bool replaying, Undo* undo,
                                           const catalogue::TRows* learned)
{
    using Kind = TJournal::Record::Kind;
    // These four are noted for every kind of record, as Revert restores the counter and the next
    // rows unconditionally. Whole tables are copied only in the cases that touch them.
    if (undo) {
        undo->counter = counter;
        undo->nextBuyerRow = nextBuyerRow;
        undo->nextOrderRow = nextOrderRow;
        undo->buyers = buyers.size();
    }
    Change change;
    switch (r.kind) {
    case Kind::BuyerAdded:
        if (undo) {
            undo->buyerRow = r.row;
            // Beyond the end this is an empty list; Revert then shortens the table instead of
            // putting it back.
            undo->buyerBefore = buyers.value(r.row - 1);
        }
        // With 5 rows and a record for row 8, blank rows 6 to 8 are added and the last is then
        // overwritten. The row must be at least 1.
        while (buyers.size() < r.row)
            buyers << QStringList(kBuyerColumns);
        buyers[r.row - 1] = r.cells;
        // Rewriting an earlier row must not pull the next free place back over buyers already
        // there.
        nextBuyerRow = std::max(nextBuyerRow, r.row + 1);
        break;
    case Kind::CounterSet:
        counter = FormatWhole(r.value);
        break;
    case Kind::OrderRowsDeleted:
    case Kind::OrderRowsWritten: {
        if (r.kind == Kind::OrderRowsWritten && !replaying) {
            change.writtenAt = Append(r.rows, undo);
            break;
        }
        // From the bottom, so the rows still to delete keep their places; neighbouring rows go
        // together.
        const qint32 used = orders.size();
        const auto matches = [&](qint32 row) { return IsRowOf(orders[row - 1], r.code, r.number); };
        // With rows 4, 5 and 9 of 10 matching, the blocks found are {9, 1} and then {4, 2}. Each
        // place is right at the moment of its deletion, so whoever repeats or reverses them must
        // keep to the order of the list.
        for (qint32 row = used; row >= 1;) {
            if (!matches(row)) {
                --row;
                continue;
            }
            qint32 top = row;
            while (top > 1 && matches(top - 1))
                --top;
            const qint32 count = row - top + 1;
            change.deleted.push_back({top, count});
            if (undo)
                undo->deleted.push_back({top, orders.mid(top - 1, count)});
            orders.remove(top - 1, count);
            nextOrderRow = std::max(1, nextOrderRow - count);
            row = top - 1;
        }
        if (r.kind == Kind::OrderRowsWritten)
            change.writtenAt = Append(r.rows, undo);
        else if (undo)
            undo->ordersBeforeAppend = orders.size();
        break;
    }
    case Kind::BuyerRowSet:
        // A removal shifts the rows below and may change their ids, so the whole table is kept
        // rather than one row.
        if (undo)
            undo->buyersBefore = buyers;
        if (!r.cells.isEmpty()) {
            while (buyers.size() < r.row)
                buyers << QStringList(kBuyerColumns);
            buyers[r.row - 1] = r.cells;
            nextBuyerRow = std::max(nextBuyerRow, r.row + 1);
        } else if (r.row >= 1 && r.row <= buyers.size() && buyers[r.row - 1] == r.rows.value(0)) {
            // Only while the row holds what was removed: applied again after a death, the record
            // must not take the buyer who moved up into its place.
            buyers.remove(r.row - 1);
            // After row 3 is removed, the buyer from row 4 stands at index 2: an id of 4 becomes
            // 3, while an id of 17 there is left alone.
            for (qint32 i = r.row - 1; i < buyers.size(); ++i)
                if (buyers[i].value(0) == FormatWhole(i + 2))  // an id that was its row's number stays one
                    buyers[i][0] = FormatWhole(i + 1);
            if (nextBuyerRow > r.row)
                --nextBuyerRow;
            change.buyerRemoved = r.row;
        }
        break;
    case Kind::OrdersPointed: {
        if (undo)
            undo->ordersBefore = orders;
        QSet<QPair<QString, QString>> pointed;
        for (const QStringList& order : r.rows)
            pointed.insert({order.value(0), order.value(1)});
        for (qint32 i = 0; i < orders.size(); ++i) {
            QStringList& row = orders[i];
            // Rows without a code are passed over, so a blank row is not given a buyer even if the
            // record holds an empty pair.
            if (row.value(order_row::kCode).isEmpty() ||
                !pointed.contains({row.value(order_row::kCode), row.value(order_row::kNumber)}))
                continue;
            // A short row is widened first, because the three assignments below need their columns
            // to exist.
            while (row.size() < kOrderColumns)
                row << QString();
            row[order_row::kBuyer] = r.cells.value(0);
            row[order_row::kBuyerInn] = r.cells.value(1);
            row[order_row::kBuyerKpp] = r.cells.value(2);
            change.ordersPointed << i + 1;
        }
        break;
    }
    case Kind::ProductsPut:
    case Kind::ProductsRemoved:
        // Called even when the catalogue exists: it then makes nothing but still saves the entries
        // for Revert, before they are changed.
        MakeProducts(r, change, undo, learned);
        if (r.kind == Kind::ProductsPut)
            change.productsWritten = products.Put(r.rows);
        else
            change.productsRemoved = products.Remove(r.cells);
        break;
    case Kind::PaymentPut: {
        // The catalogue's sheet stands before the payments': a register without one gets it first.
        if (!hasProducts)
            MakeProducts(r, change, undo, learned);
        if (undo) {
            undo->paymentsBefore = payments;
            undo->hadPayments = hasPayments;
        }
        change.paymentsSheetMade = !hasPayments;
        hasPayments = true;
        // Taken before the parts are put in, so the caller can tell how long the old table was.
        change.paymentsBefore = payments.size();
        const qsizetype at = payment_row::Put(payments, r.rows, r.code);
        change.paymentsFrom = at;
        break;
    }
    case Kind::ShipmentPut: {
        // The order matters: catalogue, payments, shipments, the same chain by which Load and Read
        // recognise the sheets.
        if (!hasProducts)
            MakeProducts(r, change, undo, learned);
        if (!hasPayments)
            MakePayments(change, undo);
        if (undo) {
            undo->shipmentsBefore = shipments;
            undo->hadShipments = hasShipments;
        }
        change.shipmentsSheetMade = !hasShipments;
        hasShipments = true;
        change.shipmentsBefore = shipments.size();
        change.shipmentsFrom = int(PutByIdentity(shipments, r.rows, r.code, shipment_row::IdentityOf));
        break;
    }
    }
    return change;
}

void TRegisterCopy::MakeProducts(const TJournal::Record& r, Change& change, Undo* undo, const catalogue::TRows* learned)
{
    if (undo) {
        undo->productsBefore = products;
        undo->hadProducts = hasProducts;
    }
    // A register made before the catalogue learns it from its order rows first, as they stand
    // when the record is applied: the copy and the office's mirror, or a replay after a death,
    // learn the same.
    change.productsSheetMade = !hasProducts;
    // Without the learn-first value the catalogue starts with the entries it has, and the sheet
    // counts as made all the same.
    if (!hasProducts && r.value == kLearnFirst)
        products = learned ? *learned : catalogue::TRows(catalogue::Learn(orders));
    hasProducts = true;
}

// Makes the sheet without adding any payment. Apply calls it only when there is none yet, so the
// undo notes do not overwrite earlier ones.
void TRegisterCopy::MakePayments(Change& change, Undo* undo)
{
    if (undo) {
        undo->paymentsBefore = payments;
        undo->hadPayments = hasPayments;
    }
    change.paymentsSheetMade = true;
    change.paymentsFrom = 0;
    hasPayments = true;
}

// Undoes one Apply, in the reverse of its order: overwritten order rows come back, appended ones
// are cut off, and only then are deleted blocks inserted. Several records must be reverted newest
// first.
void TRegisterCopy::Revert(const Undo& u)
{
    if (u.buyersBefore)
        buyers = *u.buyersBefore;
    if (u.ordersBefore)
        orders = *u.ordersBefore;
    // Only rows that existed before the write were kept, so there may be fewer of them than were
    // written; the rest lay past the old end and go with the cut below.
    if (u.writtenAt > 0) {
        for (qint32 i = 0; i < u.overwritten.size(); ++i)
            orders[u.writtenAt - 1 + i] = u.overwritten[i];
    }
    // The second condition keeps out records that touched no order rows, for which the length was
    // not noted.
    if (orders.size() > u.ordersBeforeAppend && (u.writtenAt > 0 || !u.deleted.isEmpty()))
        orders.resize(u.ordersBeforeAppend);
    // The block deleted last returns first: for {9, 1} and {4, 2}, rows 4 and 5 go in before row
    // 9, whose place is correct again only then.
    for (qsizetype i = u.deleted.size() - 1; i >= 0; --i) {
        const auto& [top, rows] = u.deleted[i];
        orders.insert(top - 1, rows.size(), QStringList());
        for (qint32 k = 0; k < rows.size(); ++k)
            orders[top - 1 + k] = rows[k];
    }
    if (u.buyerRow > 0) {
        // An existing row gets its old cells back; a new one, with any blank rows added before it,
        // goes by the resize.
        if (u.buyerRow <= u.buyers)
            buyers[u.buyerRow - 1] = u.buyerBefore;
        buyers.resize(u.buyers);
    }
    if (u.productsBefore) {
        products = *u.productsBefore;
        hasProducts = u.hadProducts;
    }
    if (u.paymentsBefore) {
        payments = *u.paymentsBefore;
        hasPayments = u.hadPayments;
    }
    if (u.shipmentsBefore) {
        shipments = *u.shipmentsBefore;
        hasShipments = u.hadShipments;
    }
    counter = u.counter;
    nextBuyerRow = u.nextBuyerRow;
    nextOrderRow = u.nextOrderRow;
}

namespace {

qsizetype usedRows(const QVector<QStringList>& rows)
{
    // Blank rows at the end do not count, so a table padded with them equals one without.
    qsizetype used = rows.size();
    while (used > 0 && rows[used - 1].join(QString()).isEmpty())
        --used;
    return used;
}

// The first difference between two sheets' rows, in words; empty when there is none.
QString sheetDifference(const QString& sheet, const QVector<QStringList>& mine, const QVector<QStringList>& theirs,
                        const QString& me, const QString& they)
{
    const qsizetype rows = usedRows(mine), otherRows = usedRows(theirs);
    for (qsizetype row = 0; row < std::min(rows, otherRows); ++row) {
        const QStringList& a = mine[row];
        const QStringList& b = theirs[row];
        // A column past a row's end reads as empty, so a short row equals the same row filled out
        // with blanks.
        for (qsizetype column = 0; column < std::max(a.size(), b.size()); ++column)
            if (a.value(column) != b.value(column))
                return QString("%1, строка %2, столбец %3: «%4» у %5, «%6» у %7")
                    .arg(sheet)
                    .arg(row + 1)
                    .arg(column + 1)
                    .arg(a.value(column).left(80), me, b.value(column).left(80), they);
    }
    // Reached only when all the common rows agree; one table then merely goes on further.
    if (rows != otherRows)
        return QString("%1: строк %2 у %3, %4 у %5").arg(sheet, FormatWhole(rows), me, FormatWhole(otherRows), they);
    return QString();
}

}  // namespace

// Stops at the first difference, in the order counter, orders' and buyers' sheets, then the
// optional ones; an empty answer means none was found. The next free rows are not compared.
QString TRegisterCopy::DifferenceFrom(const TRegisterCopy& other, const QString& otherName, const QString& name) const
{
    if (counter != other.counter)
        return QString("счётчик заказов (лист 3, ячейка A1): «%1» у %2, «%3» у %4")
            .arg(counter, name, other.counter, otherName);
    QString difference = sheetDifference("лист 1 (покупатели)", buyers, other.buyers, name, otherName);
    if (difference.isEmpty())
        difference = sheetDifference("лист 2 (заказы)", orders, other.orders, name, otherName);
    // Presence is compared before content, so once past this check hasProducts speaks for both
    // copies. Payments and shipments follow the same pattern.
    if (difference.isEmpty() && hasProducts != other.hasProducts)
        difference = QString("лист 4 «%1» есть только у %2").arg(ProductsSheetName(), hasProducts ? name : otherName);
    if (difference.isEmpty() && hasProducts)
        difference = sheetDifference("лист 4 (товары)", products.Rows(), other.products.Rows(), name, otherName);
    if (difference.isEmpty() && hasPayments != other.hasPayments)
        difference = QString("лист 5 «%1» есть только у %2").arg(PaymentsSheetName(), hasPayments ? name : otherName);
    if (difference.isEmpty() && hasPayments)
        difference = sheetDifference("лист 5 (оплаты)", payments, other.payments, name, otherName);
    if (difference.isEmpty() && hasShipments != other.hasShipments)
        difference = QString("лист 6 «%1» есть только у %2").arg(ShipmentsSheetName(), hasShipments ? name : otherName);
    if (difference.isEmpty() && hasShipments)
        difference = sheetDifference("лист 6 (отгрузки)", shipments, other.shipments, name, otherName);
    return difference;
}

bool TRegisterCopy::HasOrder(const QString& Code, const QString& Number) const
{
    for (const QStringList& row : orders)
        if (IsRowOf(row, Code, Number))
            return true;
    return false;
}

// Writes at nextOrderRow, over whatever stands there, and gives the first row written, or 0 when
// there is nothing to write.
qint32 TRegisterCopy::Append(const QVector<QStringList>& rows, Undo* undo)
{
    // Noted before the early return, so that Revert knows the length even when an order's rows
    // were deleted and none written.
    if (undo)
        undo->ordersBeforeAppend = orders.size();
    if (rows.isEmpty())
        return 0;
    const qint32 at = nextOrderRow;
    if (undo) {
        undo->writtenAt = at;
        // With 10 rows, the next place at 9 and 4 rows to write, rows 9 and 10 are kept, the table
        // grows to 12 and the next place becomes 13. A place beyond the end keeps nothing.
        undo->overwritten = orders.mid(at - 1, std::max<qsizetype>(0, std::min<qsizetype>(rows.size(), orders.size() - (at - 1))));
    }
    while (orders.size() < at - 1 + rows.size())
        orders << QStringList(kOrderColumns);
    for (qint32 i = 0; i < rows.size(); ++i)
        orders[at - 1 + i] = rows[i];
    nextOrderRow += rows.size();
    return at;
}
