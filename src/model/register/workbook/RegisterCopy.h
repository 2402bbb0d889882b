#pragma once

#include "catalogue/Catalogue.h"
#include "payments/Payment.h"
#include "shipments/Shipment.h"
#include "register/OrderRow.h"
#include "platform/XlsSheets.h"
#include "register/workbook/Journal.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class TDataBase;

// What the program reads of the register workbook, kept in memory: the buyers' rows, the orders'
// rows, the counter's text, and where the next rows go. The windows read
// it instead of asking the office; the office's worker keeps a second one in step with the open
// workbook. Both change only through Apply, so the two never tell a different story.
class TRegisterCopy {
public:
    // Where the register keeps what: buyers on sheet 1 (the name in column 2), order lines on
    // sheet 2 (the number in column 1, the code in column 13), the counter in A1 of sheet 3.
    static constexpr quint8 kBuyersSheet = 1;
    static constexpr quint8 kOrdersSheet = 2;
    static constexpr quint8 kCounterSheet = 3;
    static constexpr int kBuyerColumns = 20;
    static constexpr int kNameColumn = 2;
    static constexpr int kOrderColumns = order_row::kColumns;
    static constexpr int kCodeColumn = order_row::kCode + 1;
    // The catalogue on sheet 4, "Товары": a heading row, then one entry per row. A register made
    // before the catalogue has no such sheet until its first catalogue change.
    static constexpr quint8 kProductsSheet = 4;
    static const QString& ProductsSheetName();
    // A catalogue record's value: a workbook without the sheet learns its entries from its order
    // rows before the record's change.
    static constexpr qint32 kLearnFirst = 1;
    // The payments on sheet 5, "Оплаты": a heading row, then one payment part per row. Made at
    // the first payment, after the catalogue's sheet (made then too when there is none).
    static constexpr quint8 kPaymentsSheet = 5;
    static const QString& PaymentsSheetName();
    // The shipments on sheet 6, "Отгрузки": a heading row, then one shipped line per row. Made at
    // the first shipment, after the catalogue's and the payments' (made then too, when missing).
    static constexpr quint8 kShipmentsSheet = 6;
    static const QString& ShipmentsSheetName();

    // An orders sheet row belongs to the order with exactly this code and number; rows of other
    // orders never do, whatever their cells contain.
    static bool IsRowOf(const QStringList& Row, const QString& Code, const QString& Number)
    {
        return order_row::IsOf(Row, Code, Number);
    }
    bool HasOrder(const QString& Code, const QString& Number) const;

    // Reads the workbook in a few block calls.
    static TRegisterCopy Load(TDataBase& DataBase);
    // Reads an .xls workbook's file without an office; nothing when it cannot, with the reason
    // and its kind in Refusal when given (only the office can read it as it shows it, or the
    // file is damaged or protected).
    static std::optional<TRegisterCopy> Read(const QString& Path, xls::Reading* Refusal = nullptr);
    // Where this copy and Other say something different, in words (the sheet, the row, the
    // column and both texts of the first difference); empty when they say the same. Rows that
    // are empty at the end of a sheet do not count.
    QString DifferenceFrom(const TRegisterCopy& Other, const QString& OtherName, const QString& Name) const;

    // What applying a record does to the workbook: the order rows to delete (first row and count,
    // from the bottom up) and the row where rows are written.
    struct Change {
        QVector<QPair<qint32, qint32>> deleted;
        qint32 writtenAt = 0;
        // Catalogue: the sheet was made; the entries written (their places, 0 the first below
        // the headings) and removed (from the bottom up).
        bool productsSheetMade = false;
        QVector<int> productsWritten;
        QVector<int> productsRemoved;
        // Buyers: the row removed (the rows below moved up and their ids from there on written
        // again); 0 for none.
        qint32 buyerRemoved = 0;
        // Orders: the rows whose buyer was written, top down.
        QVector<qint32> ordersPointed;
        // Payments: the sheet was made; the rows from this place (0 the first below the headings)
        // down are written anew, and how many there were before.
        bool paymentsSheetMade = false;
        int paymentsFrom = -1;
        int paymentsBefore = 0;
        // Shipments, the same way.
        bool shipmentsSheetMade = false;
        int shipmentsFrom = -1;
        int shipmentsBefore = 0;
    };
    // What applying one record changed, kept so that it can be taken back: an action that fails
    // puts the copy back by what it changed, not by keeping a copy of the whole register.
    struct Undo {
        QString counter;
        qint32 nextBuyerRow = 1;
        qint32 nextOrderRow = 1;
        qint32 buyers = 0;                     // rows on sheet 1 before
        qint32 buyerRow = 0;                   // the row a buyer was put in, with what it held
        QStringList buyerBefore;
        QVector<QPair<qint32, QVector<QStringList>>> deleted;  // first row and rows, as deleted
        qint32 ordersBeforeAppend = 0;         // rows on sheet 2 after the deletions
        qint32 writtenAt = 0;                  // where rows were put, with what they replaced
        QVector<QStringList> overwritten;
        std::optional<catalogue::TRows> productsBefore;  // the catalogue, when the record changed it
        bool hadProducts = false;
        std::optional<QVector<QStringList>> paymentsBefore;  // the payments, when the record changed them
        bool hadPayments = false;
        std::optional<QVector<QStringList>> shipmentsBefore;
        bool hadShipments = false;
        // The sheets as they were, when the record changed rows here and there (shared, so cheap).
        std::optional<QVector<QStringList>> buyersBefore;
        std::optional<QVector<QStringList>> ordersBefore;
    };
    // Applies one record: a buyer goes to its recorded row, an order's rows after the last row.
    // Replaying a journal after a death, an order's rows first go wherever they stand, so that a
    // record applied twice gives what applying it once gives. Undo, when given, receives what
    // Revert needs to take it back.
    // Learned, when given, is what the order rows teach as they stand (a register without a
    // catalogue learns it first): made already, it is not made again.
    Change Apply(const TJournal::Record& Record, bool Replaying, Undo* Undo = nullptr,
                 const catalogue::TRows* Learned = nullptr);
    // Takes back one Apply; several go back last first.
    void Revert(const Undo& Undo);

    // Sheet 1's rows, 20 texts each, as far as the sheet is used.
    QVector<QStringList> buyers;
    // Sheet 2's rows, kOrderColumns texts each (column 1 the order's number, 13 its code), as far as the
    // sheet is used.
    QVector<QStringList> orders;
    // Cell A1 of sheet 3, as it reads.
    QString counter;
    // The first row from the top with an empty column 1, on sheets 1 and 2.
    qint32 nextBuyerRow = 1;
    qint32 nextOrderRow = 1;
    // The catalogue's entries on sheet 4, when the workbook has that sheet.
    bool hasProducts = false;
    catalogue::TRows products;
    // The payments' rows on sheet 5 (payment_row::kColumns texts each), when the workbook has it.
    bool hasPayments = false;
    QVector<QStringList> payments;
    // The shipments' rows on sheet 6 (shipment_row::kColumns texts each), when the workbook has it.
    bool hasShipments = false;
    QVector<QStringList> shipments;
    // The rows a sheet of the file can keep.
    qint32 rowLimit = 65536;

private:
    // The catalogue's sheet made for a record that needs it, learned from the order rows first
    // when the record asks.
    void MakeProducts(const TJournal::Record& Record, Change& Change, Undo* Undo, const catalogue::TRows* Learned);
    // The payments' sheet made (empty) for a record of a later sheet.
    void MakePayments(Change& Change, Undo* Undo);
    // Puts order rows at the next row; gives where (0 for none).
    qint32 Append(const QVector<QStringList>& Rows, Undo* Undo);
};
