#pragma once

#include "register/Register.h"
#include "register/workbook/RegisterCopy.h"
#include "register/workbook/RegisterLock.h"
#include "register/workbook/WorkbookWriter.h"

#include <functional>
#include <memory>
#include <optional>

class TDataBase;

// The register kept in a workbook: buyers on sheet 1, order lines on sheet 2, the counter in cell
// A1 of sheet 3. What the program reads is kept in memory; every change is written to the journal
// beside the workbook, which makes it done, and reaches the workbook through the office's worker.
class TWorkbookRegister : public TRegister {
public:
    struct Options {
        // Opens the workbook again in a new office when its office died; none: no restart.
        TWorkbookWriter::Reopen reopen;
        // Asked when the journal left by a killed run belongs to a workbook that changed since:
        // true applies it, false keeps it aside. None: it is applied.
        std::function<bool(const QString& Question)> askReplay;
        // The register is only read, through the office: its file was found damaged and the
        // manager asked to see it. Every change is refused; the journal is left as it is.
        bool readOnly = false;
    };

    // Applies the journal a killed run left (asking first when the workbook changed since), then
    // reads the copy.
    TWorkbookRegister(std::unique_ptr<TDataBase> DataBase, Options Options);
    explicit TWorkbookRegister(std::unique_ptr<TDataBase> DataBase);
    ~TWorkbookRegister() override;

    // Opens the register in the workbook at Path for the manager named by Holder. The program
    // reads the file itself, so the register answers at once, and its office starts behind it:
    // actions made meanwhile wait in the journal. A file that only the office can read (a formula
    // or a formatted number in the register's cells, another format) is opened in the office
    // first, as it always was; a file the program finds damaged is not (RegisterDamagedError),
    // unless Options.readOnly asks to see it as the office reads it. Options.reopen is made here
    // when not given.
    static std::unique_ptr<TWorkbookRegister> Open(const QString& Path, const QString& Holder,
                                                   const TRegisterLock::Waiting& Waiting, Options Options);

    // Reads an .xls register's file as the program reads it: nothing when only the office can
    // read it as it shows it. Raises RegisterDamagedError for a damaged file, AppError for one
    // that is not a book or is protected by a password: the office must not be given those.
    static std::optional<TRegisterCopy> ReadFile(const QString& Path);

    qint32 AppendBuyer(const TCompany& Buyer) override;
    QVector<QStringList> BuyerRows() override;
    void SetBuyerRow(qint32 Row, const QStringList& Before, const QStringList& After) override;
    void PointOrders(const QVector<QPair<QString, QString>>& Orders, const TBuyerRef& Buyer) override;
    QVector<QStringList> OrderRows() override;
    QVector<TOrderSummary> OrderSummaries() override;
    qint32 LastOrderNumber() override;
    qint32 TakeOrderNumber() override;
    qint32 GiveBackOrderNumber() override;
    void WriteOrderRows(const QVector<QStringList>& Rows) override;
    void DeleteOrderRows(const QString& Code, const QString& Number) override;
    QVector<QStringList> ProductRows() override;
    catalogue::TRows Catalogue() override;
    void PutProducts(const QVector<QStringList>& Rows) override;
    void RemoveProducts(const QStringList& Keys) override;
    QVector<TPayment> Payments() override;
    void PutPayments(const QVector<TPayment>& Parts, const QString& Removed) override;
    QVector<TShipment> Shipments() override;
    void PutShipment(const TShipment& Shipment) override;
    void BeginAction() override;
    void CommitAction() override;
    void CancelAction() override;
    void Save() override;
    void Close() override;
    void AnnounceClosing() override;

    void SetNotice(Notice Notice) override;
    // The journal's records carry the manager's number: whose action a replayed one was.
    void SetManager(int Number) override { manager_ = Number; }
    // The sheets as the register holds them now (its journal applied).
    TRegisterSheets Sheets();
    // The workbook itself, for what only a workbook has (tests, tools), once every action so far
    // is in it. Whatever is done to it directly is read again before the next action.
    TDataBase& DataBase();
    // Every action so far is in the open workbook (a store was tried).
    void Settle();

private:
    // Path's workbook as read (by the office when DataBase is given, else from its file), with
    // the journal a killed run left.
    TWorkbookRegister(const QString& Path, std::unique_ptr<TDataBase> DataBase, TRegisterCopy Read, Options Options);
    TRegisterCopy& Copy();
    qint32 Counter(qint32 emptyValue);
    // Applies a record to the copy and the orders' entries.
    void Apply(const TJournal::Record& Record, TRegisterCopy::Undo& Undo);
    // Takes back what failed or was cancelled, last first.
    void PutBack(const QVector<TRegisterCopy::Undo>& Undo);
    // Raises AppError when a text of the record could not be kept in a cell of the file.
    static void CheckCellTexts(const TJournal::Record& Record);
    // Applies a record to the copy; outside an action it is committed at once.
    void Record(const TJournal::Record& Record);
    // One change of the catalogue as an action; the sheet made first when there is none.
    void ChangeProducts(TJournal::Record Change);
    // Raises AppError saying that the register is full when lastRow is past what the file keeps.
    void CheckRoom(qint32 lastRow, const char* what);

    QString path_;
    bool readOnly_ = false;
    QString damage_;  // what the opening found damaged in the journal, not yet said
    TRegisterCopy copy_;
    bool stale_ = false;  // the workbook was used directly: read the copy again
    int depth_ = 0;       // nested BeginAction calls
    qint32 manager_ = 0;  // whose actions the journal records
    // What the open action changed in the copy, in order, to take it back.
    QVector<TRegisterCopy::Undo> undo_;
    // The orders' entries, kept up to date with the copy's changes; made again from the copy when
    // the copy was put back or read anew.
    TOrderSummaries summaries_;
    bool summariesValid_ = false;
    // The payments as read last from the copy's rows (shared with them while they are unchanged).
    struct PaymentsRead {
        QVector<QStringList> rows;
        QVector<TPayment> payments;
    };
    PaymentsRead paymentsRead_;
    struct ShipmentsRead {
        QVector<QStringList> rows;
        QVector<TShipment> shipments;
    };
    ShipmentsRead shipmentsRead_;
    // The catalogue the order rows teach, while the workbook has none of its own.
    std::optional<catalogue::TRows> learned_;
    QVector<TJournal::Record> action_;
    std::unique_ptr<TWorkbookWriter> writer_;
};
