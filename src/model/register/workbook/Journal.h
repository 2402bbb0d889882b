#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The register's journal: one file beside the workbook to which every action that changes the
// register is appended, checksummed, and synced to disk before the action answers. A record that
// reached the disk is a done action even if the program or its office dies before the workbook is
// stored; at the next start the records are applied to the workbook again. Applying a record twice
// gives what applying it once gives.
class TJournal {
public:
    struct Record {
        enum class Kind : quint8 {
            BuyerAdded = 1,        // Row, Cells: the buyer's row as written
            CounterSet = 2,        // Value: the order counter's new value
            OrderRowsWritten = 3,  // Code, Number, Rows: an order's rows, after its old ones went
            OrderRowsDeleted = 4,  // Code, Number: an order's rows deleted
            ProductsPut = 5,       // Rows: catalogue entries added or written over theirs
            ProductsRemoved = 6,   // Cells: the keys of catalogue entries removed; for both, Value
                                   // 1: a workbook without the catalogue learns it first
            BuyerRowSet = 7,       // Row, Cells: what the buyer's row holds now; Cells empty: the row
                                   // removed (Rows: what it held), the rows below moved up
            OrdersPointed = 8,     // Rows: the orders (code, number) whose rows name the buyer in
                                   // Cells (name, INN, KPP)
            PaymentPut = 9,        // Rows: payment parts put in place of their documents' (and of
                                   // those of the document whose identity is Code); Value 1: a
                                   // workbook without the catalogue learns it first, as its sheet
                                   // comes before the payments'
            ShipmentPut = 10,      // Code: a shipment's identity; Rows: its lines (the sheets before
                                   // its own made first, as for a payment)
        };
        Kind kind = Kind::CounterSet;
        qint32 row = 0;
        qint32 value = 0;
        QString code;
        QString number;
        QStringList cells;
        QVector<QStringList> rows;
        qint32 manager = 0;  // whose action it is: the manager's number (0: not known)
        bool operator==(const Record& other) const;
    };

    // What the workbook file was when the journal began: a journal for a workbook that changed
    // behind its back must not be applied unasked.
    struct Stamp {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        bool operator==(const Stamp& other) const { return size == other.size && modifiedMs == other.modifiedMs; }
    };
    static Stamp StampOf(const QString& workbookPath);

    // The journal of the workbook at workbookPath (the file is made on the first append).
    explicit TJournal(const QString& workbookPath);

    const QString& Path() const { return path_; }
    // The records that reached the disk whole, in order. A torn tail (the file ends before the
    // length its last record declares: the program died while writing it) is cut off the file:
    // it never answered, so it was never done. A damaged record (whole in length, wrong by its
    // checksum), wherever it stands, is left out, the others are given, the journal is copied
    // aside and DamageReport says which actions are missing. A damaged stamp at the beginning
    // loses no action: the journal then goes with whatever workbook it finds.
    QVector<Record> Read();
    // What the last Read found damaged, in words for the manager; empty when nothing was.
    const QString& DamageReport() const { return damage_; }
    // The workbook's stamp written when the journal began; nothing for an empty journal. Read
    // with the records.
    std::optional<Stamp> BeganOn();
    // The workbook as it stands goes with this journal: it is the one the journal began on, or
    // one a store wrote from the journal's records (the program may die between a store's
    // replacing the file and the journal's new stamp). Applying the records to either is right.
    bool Accepts(const Stamp& workbook);
    bool Empty() const;
    // The file still holds all that this program wrote to it (it was not removed or cut by
    // another hand meanwhile).
    bool Intact() const;
    // Notes, synced, the stamp of the file a store is about to put in the workbook's place.
    // Raises AppError naming the journal when it cannot; nothing when the journal is empty.
    void MarkStore(const Stamp& coming);

    // Appends the records of one action and syncs them: after a death they are all read back, or
    // none of them. The first action of an empty journal is preceded by the workbook's stamp.
    // Raises AppError naming the file when it cannot, and leaves the journal as it was.
    void Append(const QVector<Record>& action, const Stamp& workbook);
    void Append(const Record& record, const Stamp& workbook);
    // Replaces the journal with the records a store of the workbook did not cover, stamped with
    // the workbook as now stored; empties it when there are none.
    void Rewrite(const QVector<Record>& records, const Stamp& workbook);
    // Empties the journal once a store of the workbook covers all its records.
    void Clear();
    // Moves the journal to asidePath (kept for the manager, not applied).
    void SetAside(const QString& asidePath);

private:
    // FirstAction: the first frame that holds an action (1 after a stamp); Unreadable: nothing
    // of the file could be read.
    void ReportDamage(const QByteArray& bytes, const QVector<int>& damaged, const QVector<QVector<Record>>& actions,
                      int FirstAction, bool Unreadable);

    QString path_;
    QString damage_;
    // Where the whole part of the file ends, once known; -1 before it was read.
    qsizetype wholeEnd_ = -1;
    std::optional<Stamp> began_;  // as last read
    bool stampLost_ = false;      // the stamp was damaged: any workbook is taken
    QVector<Stamp> stores_;       // stores begun since the stamp
};
