#pragma once

#include "register/workbook/Journal.h"
#include "register/workbook/RegisterCopy.h"

#include <QString>
#include <QVector>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TDataBase;
class TWorkerThread;

// The office's side of the workbook register. An action is done once its records are in the
// journal; this worker then applies them to the open workbook in order, on a thread of its own,
// and stores the workbook once per burst of actions, so no window ever waits for a store. The
// journal is cut back only after a store that covers its records. When the office dies or hangs,
// the worker starts another, opens the workbook again and applies what the journal holds.
class TWorkbookWriter {
public:
    // A store that failed (no space, no rights) is tried again after this, and at every action.
    static constexpr std::chrono::seconds kRetryAfter{3};

    // Opens the workbook again in a new office (the old one died).
    using Reopen = std::function<std::unique_ptr<TDataBase>()>;
    // A failure, or its end, in words for the manager; called on the worker's thread.
    using Notice = std::function<void(const QString& Text)>;

    // DataBase: Path's workbook open, with Mirror as read from it and the journal's Pending
    // records already applied to both (they still wait for a store). Without it, the workbook is
    // opened through Reopen at once, on the worker's thread, and Pending applied to it there;
    // AsRead is then the file as the program read it, before Pending: the office must read the
    // same, or nothing is written to the file.
    TWorkbookWriter(const QString& Path, std::unique_ptr<TDataBase> DataBase, TRegisterCopy Mirror,
                    std::unique_ptr<TJournal> Journal, QVector<TJournal::Record> Pending, Reopen Reopen,
                    std::optional<TRegisterCopy> AsRead = std::nullopt);
    // Ends the worker; a store not done stays in the journal for the next start.
    ~TWorkbookWriter();
    TWorkbookWriter(const TWorkbookWriter&) = delete;
    TWorkbookWriter& operator=(const TWorkbookWriter&) = delete;

    void SetNotice(Notice Notice);

    // Writes one action's records to the journal and syncs them: from here on the action is done.
    // Raises AppError naming the journal when it cannot; then nothing of the action is kept.
    void Commit(const QVector<TJournal::Record>& Action);
    // Waits until every committed action is in the open workbook and a store was tried.
    void Settle();
    // Stores now; raises AppError with the reason when the store failed.
    void Store();
    // The open workbook, once settled; the worker stays idle while the caller uses it.
    TDataBase& DataBase();
    // The workbook was changed directly: its copy is read again, and given.
    TRegisterCopy Reread();
    // Settles, stores what is not stored, empties the journal and closes the workbook and its
    // office. Gives the reason when the store failed (the journal keeps the actions then).
    QString Finish();
    // The journal is not the writer's to empty (the register is only read): Finish leaves it.
    void KeepJournal() { keepJournal_ = true; }

    // Applies one record to a workbook and to the copy kept in step with it. Replaying (after a
    // death), an order's rows first go wherever they stand, so applying a record twice gives what
    // applying it once gives.
    static void Apply(TDataBase& DataBase, TRegisterCopy& Mirror, const TJournal::Record& Record, bool Replaying);

private:
    // Raises the busy refusal when this thread waits for the disk inside an action already.
    static void RefuseWhileWaiting();
    // Saves the open workbook beside the program's data when the register's folder is gone; what
    // to tell the manager.
    QString RescueCopy();
    // What to tell the manager when the register's folder is gone; empty while it is there.
    QString FolderGone() const;
    // Applies what is not yet applied and stores; on the worker's thread.
    void Drain();
    // A store covered the first `Covered` records: they leave the journal.
    void Stored(qsizetype Covered);
    // The office is gone: a new one, the workbook opened again, the journal applied.
    void Restart();
    // The office read the file otherwise than the program: nothing is written in this run.
    bool Refused();
    // A store was done: the file, read back whole, becomes the good copy.
    void KeepGoodCopy();
    // A store or an application failed: said once, tried again later.
    void Failed(const QString& Reason);
    void Say(const QString& Text);

    std::unique_ptr<TDataBase> db_;
    TRegisterCopy mirror_;
    std::optional<TRegisterCopy> asRead_;  // to compare with the office's reading, once
    QString refusal_;  // why nothing may be written to the file in this run; empty: it may
    QString lastGoodCopyFailure_;  // said once, until it changes
    bool keepJournal_ = false;
    Reopen reopen_;
    QString path_;

    std::mutex mutex_;  // guards what follows, and the journal
    std::unique_ptr<TJournal> journal_;
    // Every record in the journal, in order; the first `applied_` of them are in the open workbook.
    QVector<TJournal::Record> records_;
    qsizetype applied_ = 0;
    bool unstored_ = false;
    bool drainPosted_ = false;
    bool failing_ = false;  // a failure was said and has not ended
    bool retryPosted_ = false;
    bool ended_ = false;
    int storeFailures_ = 0;              // stores failed in a row, the office alive
    bool replacedForFailures_ = false;   // the office was replaced in this run of failures  // finished or being destroyed: no more stores, retries or offices
    QString lastFailure_;
    Notice notice_;

    // Last member: the thread ends first, and an office it started is ended with it.
    std::unique_ptr<TWorkerThread> thread_;
};
