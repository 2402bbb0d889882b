/*
 * Builds the register's larger operations from the engine's own reads and writes. Each changing
 * operation opens an action, reads the current state inside it, checks that state, writes and
 * commits last; an exception on the way leaves the action uncommitted, and its destructor cancels
 * it. Saving an order may run a catalogue change inside its own action, which relies on nested
 * actions being committed by the outermost. Payments are matched by document identity, shipments
 * by the order's code and number.
 */
#include "register/Register.h"

#include "platform/Formats.h"
#include "platform/AppError.h"
#include "register/OrderRow.h"

#include <algorithm>

#include <QDate>
#include <QHash>
#include <QSet>

void TRegister::ChangeCatalogue(const CatalogueChanges& Make)
{
    TRegisterAction action(*this);
    const catalogue::TRows now = Catalogue();
    const QVector<catalogue::TChange> changes = Make(now);
    if (const std::optional<catalogue::TConflict> conflict = catalogue::FirstConflict(now, changes))
        throw CatalogueConflictError(catalogue::ConflictText(*conflict, FormatShortDate(QDate::currentDate())),
                                     *conflict);
    // Removal comes before the put: if one change frees a key and another fills it, the new entry
    // survives. The other way round it would be deleted.
    RemoveProducts(catalogue::KeysRemovedBy(changes));
    PutProducts(catalogue::RowsPutBy(changes));
    action.Commit();
}

qint32 TRegister::SaveOrder(const OrderSave& Save)
{
    TRegisterAction action(*this);
    const QString number = FormatWhole(Save.number);
    // The check runs before anything is written, on rows read within this action, so a refused
    // save has taught the catalogue nothing.
    if (!Save.code.isEmpty() && Save.checkUnchanged)
        Save.checkUnchanged(HoldOrder(Save.code, number));
    if (Save.teach)
        ChangeCatalogue(Save.teach);
    qint32 saved = 0;
    // The old rows go only when the counter can take the number back (reading it checks it):
    // otherwise a save again would stop after the order's rows were gone.
    const bool keeps = !Save.code.isEmpty() && (Save.keepsNumber || LastOrderNumber() != Save.number);
    // Order 7 with the counter at 9 keeps its number, and the loop does not run. With the counter
    // at 5 the loop takes 6 and 7 before the old rows go.
    if (keeps) {
        // Given back, the counter's last number would go to this order; another manager has taken
        // a number since, or the order's own save may not have taken it: the counter is brought up
        // to it, so that no later order gets the same number and code.
        while (LastOrderNumber() < Save.number)
            TakeOrderNumber();
        DeleteOrderRows(Save.code, number);
        saved = Save.number;
        WriteOrderRows(Save.rowsUnder(saved, false));
    } else {
        // Reached by a new order, or by one holding the counter's last number. With the counter at
        // 7, order 7 is given back and 7 is taken again: the number stays, but rowsUnder is told
        // it was taken and makes the code anew.
        if (!Save.code.isEmpty()) {
            DeleteOrderRows(Save.code, number);
            GiveBackOrderNumber();
        }
        saved = TakeOrderNumber();
        WriteOrderRows(Save.rowsUnder(saved, true));
    }
    action.Commit();
    return saved;
}

QVector<TPayment> TRegister::RecordPayments(const QVector<TPayment>& Parts)
{
    TRegisterAction action(*this);
    HoldPayments();
    QSet<QString> known;
    for (const TPayment& p : Payments())
        known.insert(p.Identity());
    // A document's parts, in the order first met.
    QStringList order;
    // The hash has no order of its own, so the list beside it keeps the documents' order. Parts A,
    // B, A of two new documents are recorded as A, A, B; if the register already holds B, only the
    // two A parts are.
    QHash<QString, QVector<TPayment>> parts;
    for (const TPayment& p : Parts) {
        const QString identity = p.Identity();
        if (known.contains(identity))
            continue;
        if (!parts.contains(identity))
            order << identity;
        parts[identity] << p;
    }
    QVector<TPayment> recorded;
    for (const QString& identity : order)
        recorded += parts[identity];
    if (!recorded.isEmpty())
        PutPayments(recorded);
    action.Commit();
    return recorded;
}

void TRegister::ChangePayment(const QVector<TPayment>& Before, const QVector<TPayment>& After)
{
    if (Before.isEmpty() && After.isEmpty())
        return;
    TRegisterAction action(*this);
    HoldPayments();
    const QString was = Before.isEmpty() ? QString() : Before.front().Identity();
    // An empty After means removal, so the old identity stands in for the new one. Each list is
    // expected to hold parts of a single document, as only its first part is asked for the
    // identity.
    const QString becomes = After.isEmpty() ? was : After.front().Identity();
    // Parts under the old identity go to now, even when After keeps that identity; taken therefore
    // fills only when After names a different document. With Before empty, now stays empty and the
    // comparison below passes.
    QVector<TPayment> now, taken;
    for (const TPayment& p : Payments()) {
        if (!was.isEmpty() && p.Identity() == was)
            now << p;
        else if (p.Identity() == becomes)
            taken << p;
    }
    const TPayment& named = Before.isEmpty() ? After.front() : Before.front();
    if (now != Before)
        throw PaymentChangedError(QString("Оплату по документу № %1 от %2 на %3 изменил или удалил другой менеджер, "
                                          "пока вы её правили. Ничего не изменено: откройте оплаты заново.")
                                      .arg(named.document, FormatShortDate(named.documentDate), KopecksMoney(named.documentSum)),
                                  now);
    if (!taken.isEmpty())
        throw AppError(QString("Оплата по документу № %1 от %2 на %3 от этого плательщика уже есть в базе. Ничего не "
                               "изменено.")
                           .arg(After.front().document, FormatShortDate(After.front().documentDate),
                                KopecksMoney(After.front().documentSum)));
    // The old identity is passed along because After may be empty or name another document, and
    // its own parts would not then replace the old ones.
    PutPayments(After, was);
    action.Commit();
}

TShipment TRegister::RecordShipment(TShipment Shipment)
{
    TRegisterAction action(*this);
    HoldShipments();
    const QVector<QStringList> rows = HoldOrder(Shipment.orderCode, Shipment.orderNumber);
    if (rows.isEmpty())
        throw AppError(QString("Заказа № %1 в базе нет: отгружать нечего.").arg(Shipment.orderCode));
    if (Shipment.lines.isEmpty())
        throw AppError("Укажите, что отгружается: количество хотя бы одной строки заказа.");
    // Sums what earlier shipments took, by line number counted from 1. The highest number is
    // sought only within the shipment's year, so the first shipment of a year gets 1.
    QHash<int, qint64> shipped;
    int last = 0;
    for (const TShipment& earlier : Shipments()) {
        if (earlier.date.year() == Shipment.date.year())
            last = std::max(last, earlier.number);
        if (earlier.orderCode == Shipment.orderCode && earlier.orderNumber == Shipment.orderNumber)
            for (const TShipment::Line& l : earlier.lines)
                shipped[l.line] += l.amount;
    }
    for (const TShipment::Line& l : Shipment.lines) {
        qint32 ordered = 0;
        // The range is tested first, since the row is then indexed by line number less one.
        if (l.line < 1 || l.line > rows.size() || !ParseWhole(rows[l.line - 1].value(order_row::kAmount), ordered))
            throw AppError(QString("В заказе № %1 нет строки %2 с количеством, которое читается: отгрузка не записана.")
                               .arg(Shipment.orderCode)
                               .arg(l.line));
        // Ordered 10 and shipped 7 leave 3: an amount of 3 passes, 4 is refused. If the order was
        // since cut to 5, left is -2, so no amount passes, and the message shows 0 instead.
        const qint64 left = ordered - shipped.value(l.line);
        if (l.amount == 0 || qint64(l.amount) > left)
            throw AppError(QString("«%1»: заказано %2, отгружено %3 — отгрузить можно не больше %4, а указано %5. "
                                   "Отгрузка не записана.")
                               .arg(rows[l.line - 1].value(order_row::kName))
                               .arg(ordered)
                               .arg(shipped.value(l.line))
                               .arg(std::max<qint64>(0, left))
                               .arg(l.amount));
    }
    // Numbered within its year: the highest given, shipments are never taken back once recorded.
    Shipment.number = last + 1;
    PutShipment(Shipment);
    action.Commit();
    return Shipment;
}

QVector<QStringList> TRegister::HoldOrder(const QString& Code, const QString& Number)
{
    QVector<QStringList> rows;
    for (const QStringList& row : OrderRows())
        if (order_row::IsOf(row, Code, Number))
            rows << row;
    return rows;
}

// A buyer's record goes into the register through the register's door: the record itself knows
// no register.
void TCompany::AppendToDataBase(TRegister& Register) const { Register.AppendBuyer(*this); }
