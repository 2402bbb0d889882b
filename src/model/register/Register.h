#pragma once

#include "platform/AppError.h"

#include "register/BuyerSearch.h"
#include "catalogue/Catalogue.h"
#include "payments/Payment.h"
#include "shipments/Shipment.h"
#include "register/OrderRow.h"
#include "register/OrderSummary.h"
#include "register/uCompany.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// What the program asks of the register, in its own words. Every operation that changes the
// register is one whole action: done, or raised as AppError with the reason and nothing of it kept
// where the engine can promise that. Two engines: a workbook for one manager, a database server
// for several.
class TRegister {
public:
    virtual ~TRegister() = default;

    // Buyers: written as the next row; the row number is the buyer's id. Stored at once.
    virtual qint32 AppendBuyer(const TCompany& Buyer) = 0;
    // The buyers' names in register order, up to the first buyer without a name.
    QStringList BuyerNames() { return BuyerNamesIn(BuyerRows()); }
    // The first buyer whose name is exactly Name; nothing when there is none.
    std::optional<TCompany> FindBuyer(const QString& Name) { return FindBuyerIn(BuyerRows(), Name); }
    // The first buyer already in the register that names the same company as Buyer (SameBuyer).
    std::optional<TKnownBuyer> FindSameBuyer(const TCompany& Buyer) { return FindSameBuyerIn(BuyerRows(), Buyer); }
    // Every buyer's row (20 texts), entry i for row i + 1 (an empty row for a row never written).
    virtual QVector<QStringList> BuyerRows() = 0;
    // The buyers as the windows list them; the list made last while the register hands out the
    // same rows (nothing changed since).
    TBuyerList Buyers()
    {
        const QVector<QStringList> rows = BuyerRows();
        if (!buyersRead_.MadeFrom(rows)) {
            TBuyerList fresh(rows);
            fresh.TakeSearchFrom(buyersRead_);
            buyersRead_ = std::move(fresh);
        }
        return buyersRead_;
    }
    // Puts After in buyer row Row, which must still hold Before; raises AppError naming the buyer
    // when another hand changed it since. An empty After removes the row: the buyers below move up
    // one row, each with its id. Stored at once.
    virtual void SetBuyerRow(qint32 Row, const QStringList& Before, const QStringList& After) = 0;
    // The rows of these orders (their codes and numbers) name Buyer. Stored at once.
    virtual void PointOrders(const QVector<QPair<QString, QString>>& Orders, const TBuyerRef& Buyer) = 0;

    // The number of the last order taken (0 when none was). Raises AppError naming the counter
    // when it holds something that is not a whole number.
    virtual qint32 LastOrderNumber() = 0;
    // Takes the next number and gives it.
    virtual qint32 TakeOrderNumber() = 0;
    // Gives the last number back (an empty counter counts as 1); gives the counter's new value.
    virtual qint32 GiveBackOrderNumber() = 0;

    // An order's rows (order_row::kColumns texts each, as the orders sheet keeps them), written
    // after the last row, all or nothing, and stored.
    virtual void WriteOrderRows(const QVector<QStringList>& Rows) = 0;
    // Every order row (order_row::kColumns texts each, as the orders sheet keeps them), top to
    // bottom.
    virtual QVector<QStringList> OrderRows() = 0;
    // One entry per saved order, the one saved last first.
    virtual QVector<TOrderSummary> OrderSummaries() { return SummarizeOrders(OrderRows()); }
    // Deletes the rows of one order: those whose code is exactly Code and whose number is Number.
    virtual void DeleteOrderRows(const QString& Code, const QString& Number) = 0;

    // The catalogue of goods: one row per entry (catalogue::kColumns texts), in the register's
    // order. A register that never kept one gives what its order rows teach.
    virtual QVector<QStringList> ProductRows() = 0;
    // The same entries with their keys indexed, shared with the register while it is unchanged.
    virtual catalogue::TRows Catalogue() { return catalogue::TRows(ProductRows()); }
    // Adds entries, or writes them over those with the same key (catalogue::KeyOf), and stores.
    virtual void PutProducts(const QVector<QStringList>& Rows) = 0;
    // Removes the entries with these keys, and stores.
    virtual void RemoveProducts(const QStringList& Keys) = 0;
    // The manager's changes of the catalogue, made from what he saw: Make gives them from the
    // catalogue as it stands now, with no other manager's change in between, and they are made
    // all or none. A change whose entry is no longer what the manager saw (another hand changed or
    // removed it, or added one under its new key) raises CatalogueConflictError and nothing changes.
    using CatalogueChanges = std::function<QVector<catalogue::TChange>(const catalogue::TRows& Now)>;
    virtual void ChangeCatalogue(const CatalogueChanges& Make);

    // Payments from buyers: the parts of bank documents, in the order recorded (a document's
    // parts together). Raises AppError naming the row when a stored payment does not read.
    virtual QVector<TPayment> Payments() = 0;
    // Puts payments' parts in the register, all or none, and stores: the parts of the document
    // Removed (its identity, TPayment::Identity; empty: none) and those of the documents Parts are
    // of go, and Parts take the place of the first of them, or go after the last.
    virtual void PutPayments(const QVector<TPayment>& Parts, const QString& Removed = QString()) = 0;
    // Records the parts of bank documents, all or none, leaving out whole every document the
    // register holds already: loading the same statement again adds nothing. Gives the parts
    // recorded.
    QVector<TPayment> RecordPayments(const QVector<TPayment>& Parts);
    // One bank document's parts as the manager saw them (Before) replaced by After (empty: the
    // payment removed). Raises PaymentChangedError when the register's parts of it are no longer
    // Before, and AppError when After names another document the register holds; nothing changes.
    void ChangePayment(const QVector<TPayment>& Before, const QVector<TPayment>& After);

    // Holds the order against other managers' saves until the action ends, and gives its rows as
    // they stand now (those whose code is exactly Code and whose number is Number, top to bottom).
    virtual QVector<QStringList> HoldOrder(const QString& Code, const QString& Number);

    // One save of an order, carried by the register as one action: the check that the order is
    // as it was opened, the catalogue taught, its old rows replaced, its number kept or taken.
    struct OrderSave {
        // The order as saved before; an empty code for one never saved.
        QString code;
        qint32 number = 0;
        // It keeps its number and code whatever the counter says: one read back from the register,
        // or one whose last save's outcome is unknown (the counter is brought up to its number).
        bool keepsNumber = false;
        // Raises when the order's rows, held against other saves, are not the ones it was opened with.
        std::function<void(const QVector<QStringList>& Now)> checkUnchanged;
        // What the save teaches the catalogue; taught first, so that a register that learns the
        // catalogue from the order rows does not take this order's prices for the catalogue's.
        CatalogueChanges teach;
        // The order's rows under the number it is saved under: one Taken now has its code made
        // from it; else the order keeps its code.
        std::function<QVector<QStringList>(qint32 Number, bool Taken)> rowsUnder;
    };
    // Gives the number the order was saved under. Raises as every action does; OutcomeUnknownError
    // when the rows under the number last given to rowsUnder may be stored or not.
    virtual qint32 SaveOrder(const OrderSave& Save);

    // Shipments: the goods that left against orders, in the order recorded. Raises AppError naming
    // the row when a stored shipment does not read.
    virtual QVector<TShipment> Shipments() = 0;
    // Puts a shipment in place of the one with its identity, or after the last, and stores.
    virtual void PutShipment(const TShipment& Shipment) = 0;
    // Records a shipment of an order, all or nothing: no line ships more than the order's rows, as
    // they stand now, ordered and earlier shipments did not take (AppError naming the line), and it
    // takes the next number of its date's year, never one given before. Gives it with its number.
    TShipment RecordShipment(TShipment Shipment);
    // Called first in every action on the shipments, as HoldPayments for the payments.
    virtual void HoldShipments() {}

    // Called first in every action on the payments: a register shared by several managers keeps
    // the others' payments out until the action ends, so that one document is never recorded twice.
    virtual void HoldPayments() {}

    // Who the register takes the manager to be. On a server where managers have accounts of
    // their own (perManager), the account's manager number (0: the account is not listed) and
    // whether he may change every manager's orders; elsewhere everyone may change everything.
    struct TAccount {
        bool perManager = false;
        QString name;
        int number = 0;
        bool senior = false;
    };
    virtual TAccount Account() { return {}; }
    // What the manager should know of how the register was found when it was opened; empty
    // when nothing.
    virtual QString OpeningNote() const { return {}; }
    // The manager the program works for: a register that keeps a trace of changes writes it there.
    virtual void SetManager(int /*Number*/) {}
    // One change of an order as the trace keeps it: when, by whom, and the order's rows before it
    // (none: the order was made then) and how many it had after (0: deleted).
    struct THistoryEntry {
        QDateTime at;
        QString account;
        QString manager;
        QVector<QStringList> before;
        int linesAfter = 0;
        bool inPlace = false;  // its rows changed where they stood (the buyer corrected), none written anew
    };
    // Whether the register keeps that trace (a server does, a workbook does not).
    virtual bool KeepsHistory() const { return false; }
    // The order's changes, the latest first.
    virtual QVector<THistoryEntry> OrderHistory(const QString& /*Code*/, const QString& /*Number*/) { return {}; }

    // A manager's action made of several calls (an order saved again: its old rows deleted, its
    // number given back and taken, its rows written) reaches the register whole when it commits,
    // or not at all. Calls outside an action are each an action of their own. Actions nest: only
    // the outermost commits.
    virtual void BeginAction() {}
    virtual void CommitAction() {}
    // Drops what the action did so far.
    virtual void CancelAction() {}

    // Where a failure found behind the windows (a store that failed, and its end) is said, in
    // words for the manager; called on the engine's own thread. None: nothing is said.
    using Notice = std::function<void(const QString& Text)>;
    virtual void SetNotice(Notice) {}

    // The program has begun to close: a copy started meanwhile is to wait for the last store
    // rather than be refused. Said at once, whatever the register is still busy with.
    virtual void AnnounceClosing() {}
    // Stores what the register holds; raises AppError with the reason when it cannot.
    virtual void Save() = 0;
    // Stores and closes; raises AppError with the reason when the store failed (it is closed all
    // the same).
    virtual void Close() = 0;

private:
    TBuyerList buyersRead_;
};

// A register's sheets as texts, for moving it between engines: the buyers' rows (20 texts each,
// row 1 first), the order rows (order_row::kColumns texts each, top to bottom), the counter's text, and the
// catalogue's entries.
struct TRegisterSheets {
    QVector<QStringList> buyers;
    QVector<QStringList> orders;
    QString counter;
    QVector<QStringList> products;
    QVector<TPayment> payments;
    QVector<TShipment> shipments;
};

// One action on the register: committed by Commit, dropped when left otherwise.
// An action's end whose outcome nobody can tell: the connection went while it was being kept, and
// asking afterwards did not answer. The action may be in the register or not.
class OutcomeUnknownError : public AppError {
public:
    using AppError::AppError;
};

// A change of the catalogue refused because its entry is no longer what the manager saw.
class CatalogueConflictError : public AppError {
public:
    CatalogueConflictError(const QString& Text, catalogue::TConflict Conflict)
        : AppError(Text), conflict(std::move(Conflict))
    {
    }
    catalogue::TConflict conflict;
};

// A payment changed over parts another hand changed or removed since the manager saw them.
class PaymentChangedError : public AppError {
public:
    PaymentChangedError(const QString& Text, QVector<TPayment> Now) : AppError(Text), now(std::move(Now)) {}
    QVector<TPayment> now;  // the document's parts as they stand now; empty: removed
};

// An order saved over rows another hand changed since the order was opened.
class OrderChangedError : public AppError {
public:
    OrderChangedError(const QString& Text, QVector<QStringList> Now) : AppError(Text), now(std::move(Now)) {}
    QVector<QStringList> now;  // the order's rows as they stand now
};

class TRegisterAction {
public:
    explicit TRegisterAction(TRegister& Register) : register_(Register) { register_.BeginAction(); }
    ~TRegisterAction()
    {
        if (!done_)
            register_.CancelAction();
    }
    TRegisterAction(const TRegisterAction&) = delete;
    TRegisterAction& operator=(const TRegisterAction&) = delete;
    void Commit()
    {
        done_ = true;
        register_.CommitAction();
    }

private:
    TRegister& register_;
    bool done_ = false;
};
