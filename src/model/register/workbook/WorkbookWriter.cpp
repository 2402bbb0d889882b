#include "register/workbook/WorkbookWriter.h"

#include "platform/AppError.h"
#include "platform/DataFolder.h"
#include "platform/DiskWait.h"
#include "platform/Formats.h"
#include "platform/SystemError.h"
#include "platform/WorkerThread.h"
#include "register/workbook/GoodCopy.h"
#include "register/workbook/uDataBase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <chrono>

namespace {

constexpr int kRestartsInARow = 2;
// Stores that fail in a row, the disk allowing them, before the office is replaced.
constexpr int kFailuresBeforeReplacing = 3;

// Nothing a manager could see stops a store: the folder takes files, there is room, and the file,
// if it is there, may be replaced.
bool NothingStopsAStore(const QString& path)
{
    return WriteFailureCause(path).isEmpty() &&
           (!QFileInfo::exists(path) || ::access(QFile::encodeName(path).constData(), W_OK) == 0);
}

}  // namespace

namespace {

// The rows of a sheet kept by identity from place From down (they moved), and the rows they left
// at the end cleared; the sheet's first row holds its headings.
void WriteMoved(TDataBase& db, quint8 sheet, const QVector<QStringList>& rows, int from, int before, int columns)
{
    constexpr qint32 first = 2;
    const QVector<QStringList> moved = rows.mid(from);
    if (!moved.isEmpty())
        db.SetRows(1, first + from, sheet, moved);
    const int gone = before - int(rows.size());
    if (gone > 0)
        db.SetRows(1, first + int(rows.size()), sheet, QVector<QStringList>(gone, QStringList(columns)));
}

}  // namespace

void TWorkbookWriter::Apply(TDataBase& db, TRegisterCopy& mirror, const TJournal::Record& r, bool replaying)
{
    using Kind = TJournal::Record::Kind;
    const TRegisterCopy::Change change = mirror.Apply(r, replaying);
    switch (r.kind) {
    case Kind::BuyerAdded:
        db.SetRows(1, r.row, TRegisterCopy::kBuyersSheet, {r.cells});
        break;
    case Kind::CounterSet:
        db.SetCell(1, 1, TRegisterCopy::kCounterSheet, FormatWhole(r.value));
        break;
    case Kind::OrderRowsDeleted:
    case Kind::OrderRowsWritten:
        for (const auto& [top, count] : change.deleted)
            db.DeleteRows(top, count, TRegisterCopy::kOrdersSheet);
        if (change.writtenAt > 0)
            db.SetRows(1, change.writtenAt, TRegisterCopy::kOrdersSheet, r.rows);
        break;
    case Kind::BuyerRowSet:
        if (!r.cells.isEmpty()) {
            db.SetRows(1, r.row, TRegisterCopy::kBuyersSheet, {r.cells});
        } else if (change.buyerRemoved > 0) {
            db.DeleteRows(change.buyerRemoved, 1, TRegisterCopy::kBuyersSheet);
            // The ids below, renumbered with their rows.
            QVector<QStringList> ids;
            for (qint32 i = change.buyerRemoved - 1; i < mirror.buyers.size(); ++i)
                ids << QStringList{mirror.buyers[i].value(0)};
            if (!ids.isEmpty())
                db.SetRows(1, change.buyerRemoved, TRegisterCopy::kBuyersSheet, ids);
        }
        break;
    case Kind::OrdersPointed:
        // An order's rows stand together: one call per run of neighbouring rows.
        for (qsizetype i = 0; i < change.ordersPointed.size();) {
            qsizetype end = i + 1;
            while (end < change.ordersPointed.size() && change.ordersPointed[end] == change.ordersPointed[end - 1] + 1)
                ++end;
            const qint32 top = change.ordersPointed[i];
            db.SetRows(1, top, TRegisterCopy::kOrdersSheet, mirror.orders.mid(top - 1, end - i));
            i = end;
        }
        break;
    case Kind::ProductsPut:
    case Kind::ProductsRemoved: {
        constexpr quint8 sheet = TRegisterCopy::kProductsSheet;
        constexpr qint32 first = 2;  // below the headings
        // A sheet made now receives the whole catalogue below: nothing on it to remove first.
        if (change.productsSheetMade)
            db.MakeSheet(sheet, TRegisterCopy::ProductsSheetName(), catalogue::Headings());
        else
            for (int place : change.productsRemoved)
                db.DeleteRows(first + place, 1, sheet);
        // A sheet made before entries kept who changed them gets that column's heading.
        if (!change.productsSheetMade && !change.productsWritten.isEmpty())
            db.SetRows(catalogue::kChangedBy + 1, 1, sheet, {{catalogue::Headings()[catalogue::kChangedBy]}});
        const QVector<QStringList>& rows = mirror.products.Rows();
        // A price list touches thousands of entries: one call for the whole sheet then, rather
        // than one per entry.
        if (change.productsSheetMade || change.productsWritten.size() > 64) {
            db.SetRows(1, first, sheet, rows);
        } else {
            for (int place : change.productsWritten)
                db.SetRows(1, first + place, sheet, {rows[place]});
        }
        break;
    }
    case Kind::PaymentPut:
    case Kind::ShipmentPut: {
        if (change.productsSheetMade) {
            db.MakeSheet(TRegisterCopy::kProductsSheet, TRegisterCopy::ProductsSheetName(), catalogue::Headings());
            if (mirror.products.Size() > 0)
                db.SetRows(1, 2, TRegisterCopy::kProductsSheet, mirror.products.Rows());
        }
        if (change.paymentsSheetMade)
            db.MakeSheet(TRegisterCopy::kPaymentsSheet, TRegisterCopy::PaymentsSheetName(), payment_row::Headings());
        if (r.kind == Kind::PaymentPut) {
            WriteMoved(db, TRegisterCopy::kPaymentsSheet, mirror.payments, change.paymentsFrom, change.paymentsBefore,
                       payment_row::kColumns);
            break;
        }
        if (change.shipmentsSheetMade)
            db.MakeSheet(TRegisterCopy::kShipmentsSheet, TRegisterCopy::ShipmentsSheetName(), shipment_row::Headings());
        WriteMoved(db, TRegisterCopy::kShipmentsSheet, mirror.shipments, change.shipmentsFrom, change.shipmentsBefore,
                   shipment_row::kColumns);
        break;
    }
    }
}

TWorkbookWriter::TWorkbookWriter(const QString& Path, std::unique_ptr<TDataBase> DataBase, TRegisterCopy Mirror,
                                 std::unique_ptr<TJournal> Journal, QVector<TJournal::Record> Pending, Reopen Reopen,
                                 std::optional<TRegisterCopy> AsRead)
    : db_(std::move(DataBase)),
      mirror_(std::move(Mirror)),
      asRead_(std::move(AsRead)),
      reopen_(std::move(Reopen)),
      path_(Path),
      journal_(std::move(Journal)),
      records_(std::move(Pending)),
      thread_(std::make_unique<TWorkerThread>())
{
    applied_ = records_.size();
    unstored_ = !records_.isEmpty();
    // The office opens the workbook behind the windows, which already answer from the copy.
    if (unstored_ || !db_) {
        drainPosted_ = true;
        thread_->Post([this] { Drain(); });
    }
}

TWorkbookWriter::~TWorkbookWriter()
{
    // A retry falling due now finds the writer ending and posts nothing more: the thread runs
    // what is queued while it ends, and a retry posted then met no thread.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    // The thread ends before the workbook is let go: nothing of it is still under way then.
    thread_.reset();
}

void TWorkbookWriter::RefuseWhileWaiting()
{
    // The wait for the disk handles the window's events: a timer or a queued call that reached
    // the writer then would take its lock (or wait for its thread) a second time on this thread,
    // and the program would hang.
    if (disk_wait::Waiting())
        throw AppError(disk_wait::BusyRefusal());
}

void TWorkbookWriter::SetNotice(Notice Notice)
{
    RefuseWhileWaiting();
    std::lock_guard<std::mutex> lock(mutex_);
    notice_ = std::move(Notice);
}

void TWorkbookWriter::Say(const QString& Text)
{
    Notice notice;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notice = notice_;
    }
    if (notice)
        notice(Text);
}

void TWorkbookWriter::Commit(const QVector<TJournal::Record>& Action)
{
    if (Action.isEmpty())
        return;
    RefuseWhileWaiting();
    bool rewritten = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A disk that does not answer holds the action: the window says so meanwhile.
        disk_wait::Run([&] {
            if (journal_->Intact()) {
                journal_->Append(Action, TJournal::StampOf(path_));
            } else {
                // Removed or cut by another hand while actions wait for a store: written again
                // whole, or they would be in no journal that a start reads.
                journal_->Rewrite(records_ + Action, journal_->BeganOn().value_or(TJournal::StampOf(path_)));
                rewritten = true;
            }
        });
        records_ += Action;
        if (!drainPosted_) {
            drainPosted_ = true;
            thread_->Post([this] { Drain(); });
        }
    }
    if (rewritten)
        Say(QString("Журнал базы данных «%1» был удалён или испорчен извне. Программа записала его заново со всеми "
                    "действиями, ещё не внесёнными в базу.")
                .arg(journal_->Path()));
}

void TWorkbookWriter::Drain()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        drainPosted_ = false;
        // Once finished, nothing more: no office is started again behind the closing box. A file
        // the office reads otherwise than the program is never written.
        if (ended_ || !refusal_.isEmpty())
            return;
        // A file deleted while the program runs is written again from what it holds.
        if (!QFileInfo::exists(path_))
            unstored_ = true;
    }
    // An office that dies on this workbook every time is not started again and again: after a
    // few tries the failure is said and tried again later.
    int restarts = 0;
    for (;;) {
        try {
            if (!db_)
                Restart();
            // Apply what waits, one record at a time; new actions may arrive meanwhile.
            for (;;) {
                TJournal::Record next;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (applied_ == records_.size())
                        break;
                    next = records_[applied_];
                }
                Apply(*db_, mirror_, next, false);
                std::lock_guard<std::mutex> lock(mutex_);
                ++applied_;
                unstored_ = true;
            }
            qsizetype covered = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!unstored_)
                    return;
                covered = applied_;
            }
            // A folder that is gone (removed, a share no longer mounted) is not made again by a
            // store: the workbook would land where nobody looks, or under the mount point.
            if (const QString gone = FolderGone(); !gone.isEmpty()) {
                Failed(gone);
                return;
            }
            // The coming file's stamp goes to the journal first: a death between the file's
            // replacement and the journal's new stamp then finds a file the journal knows.
            db_->Save([this](const QString& staged) {
                std::lock_guard<std::mutex> lock(mutex_);
                journal_->MarkStore(TJournal::StampOf(staged));
            });
            Stored(covered);
            KeepGoodCopy();
        } catch (const AppError& e) {
            if (Refused())
                return;
            QString why = QString("Офис, в котором открыта база данных «%1», перестал отвечать.").arg(path_);
            if (db_ && db_->OfficeAlive()) {
                // An office that keeps failing with nothing wrong on the disk is replaced once per
                // run of failures, as a dead one is: one that met a file it could not replace went
                // on refusing it after the cause was gone.
                if (++storeFailures_ < kFailuresBeforeReplacing || replacedForFailures_ || !reopen_ ||
                    !NothingStopsAStore(path_)) {
                    Failed(e.text());
                    return;
                }
                replacedForFailures_ = true;
                db_->DropUnstored();  // the journal keeps it; the new office applies it again
                why = QString("Офис не смог записать базу данных «%1», хотя запись ей ничто не мешает.").arg(path_);
            }
            // The office died or hung and was stopped: a new one takes over the same journal.
            db_.reset();
            if (++restarts > kRestartsInARow) {
                Failed(e.text());
                return;
            }
            try {
                Restart();
            } catch (const AppError& again) {
                if (!Refused())
                    Failed(again.text());
                return;
            }
            Say(why + " Программа запустила его заново и внесла в базу все сохранённые действия.");
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (applied_ == records_.size() && !unstored_)
            return;
    }
}

void TWorkbookWriter::Stored(qsizetype covered)
{
    bool recovered = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.remove(0, covered);
        applied_ -= covered;
        unstored_ = applied_ > 0;
        recovered = failing_;
        failing_ = false;
        storeFailures_ = 0;
        replacedForFailures_ = false;
        lastFailure_.clear();
        // The journal keeps only what the store did not cover, stamped with the file as stored
        // now. Should that fail, the old journal stays: applying it again does no harm.
        try {
            journal_->Rewrite(records_, TJournal::StampOf(path_));
        } catch (const AppError&) {
        }
    }
    if (recovered)
        Say(QString("База данных «%1» снова записана: все действия в ней.").arg(path_));
}

void TWorkbookWriter::Restart()
{
    if (!reopen_)
        throw AppError(QString("Офис, в котором была открыта база данных «%1», остановлен. Закройте программу и "
                               "откройте её снова: все сохранённые действия будут внесены в базу.")
                           .arg(path_));
    db_ = reopen_();
    mirror_ = TRegisterCopy::Load(*db_);
    if (asRead_) {
        // The office writes by its own reading of the file: where it reads otherwise than the
        // program (a damaged file, two books in one), a store would put the program's rows in
        // the wrong places.
        const QString difference = asRead_->DifferenceFrom(mirror_, "офиса", "программы");
        asRead_.reset();
        if (!difference.isEmpty()) {
            db_->DropUnstored();
            db_.reset();
            const QString text =
                QString("Офис прочитал файл базы данных «%1» не так, как программа (%2). Программа не будет записывать "
                        "в этот файл, чтобы не испортить заказы и покупателей. Все действия сохранены в журнале «%3». "
                        "Закройте программу и восстановите базу из исправной копии%4.")
                    .arg(path_, difference, journal_->Path(),
                         good_copy::Existing(path_).isEmpty() ? QString()
                                                              : QString(" «%1»").arg(good_copy::Existing(path_)));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                refusal_ = lastFailure_ = text;
            }
            Say(text);
            throw AppError(text);
        }
        // The file as it stands is read alike by both, and whole: the first good copy, when there
        // is none.
        if (good_copy::Existing(path_).isEmpty())
            good_copy::KeepAsIs(path_);
    }
    QVector<TJournal::Record> records;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        records = records_.mid(0, applied_);
    }
    // The file is as last stored; what the journal holds since then goes in again.
    for (const TJournal::Record& r : records)
        Apply(*db_, mirror_, r, true);
    std::lock_guard<std::mutex> lock(mutex_);
    unstored_ = !records_.isEmpty();
}

bool TWorkbookWriter::Refused()
{
    RefuseWhileWaiting();
    std::lock_guard<std::mutex> lock(mutex_);
    return !refusal_.isEmpty();
}

void TWorkbookWriter::KeepGoodCopy()
{
    if (!path_.endsWith(".xls", Qt::CaseInsensitive))
        return;
    // Read back as the next start will read it: only a file that says exactly what was stored
    // becomes the copy to restore.
    const QString why = good_copy::Keep(path_, mirror_);
    if (!why.isEmpty() && why != lastGoodCopyFailure_)
        Say(QString("Исправная копия базы данных «%1» не обновлена: %2.").arg(good_copy::PathFor(path_), why));
    lastGoodCopyFailure_ = why;
}

void TWorkbookWriter::Failed(const QString& Reason)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        first = !failing_;
        failing_ = true;
        lastFailure_ = Reason;
        if (!retryPosted_ && !ended_) {
            retryPosted_ = true;
            thread_->PostDelayed(kRetryAfter, [this] {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    retryPosted_ = false;
                }
                Drain();
            });
        }
    }
    if (first && !FolderGone().isEmpty())
        Say(Reason);  // its journal is gone with the folder
    else if (first)
        Say(QString("Не удалось записать базу данных. %1\nВсе действия сохранены в журнале; программа повторит запись "
                    "сама.")
                .arg(Reason));
}

void TWorkbookWriter::Settle()
{
    RefuseWhileWaiting();
    thread_->WaitIdle();
}

void TWorkbookWriter::Store()
{
    RefuseWhileWaiting();
    thread_->Post([this] { Drain(); });
    thread_->WaitIdle();
    std::lock_guard<std::mutex> lock(mutex_);
    if (unstored_ || applied_ < records_.size())
        throw AppError(lastFailure_.isEmpty() ? QString("Не удалось записать базу данных «%1».").arg(path_)
                                              : lastFailure_);
}

TDataBase& TWorkbookWriter::DataBase()
{
    Settle();
    if (!db_)
        throw AppError(lastFailure_);
    return *db_;
}

TRegisterCopy TWorkbookWriter::Reread()
{
    RefuseWhileWaiting();
    TRegisterCopy copy;
    QString failure;
    thread_->Post([this, &copy, &failure] {
        try {
            if (!db_)
                Restart();
            mirror_ = TRegisterCopy::Load(*db_);
            copy = mirror_;
        } catch (const AppError& e) {
            failure = e.text();
        }
    });
    thread_->WaitIdle();
    if (!failure.isEmpty())
        throw AppError(failure);
    return copy;
}

QString TWorkbookWriter::FolderGone() const
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (QFileInfo(folder).isDir())
        return QString();
    return QString("Папка базы данных «%1» не найдена: её удалили, переименовали или отключили. База данных не "
                   "записывается, пока папки нет; при закрытии программа сохранит всё, что есть в базе, в отдельный "
                   "файл и скажет где.")
        .arg(folder);
}

QString TWorkbookWriter::RescueCopy()
{
    const QFileInfo register_(path_);
    const QString name = QString("%1 спасённая %2.%3")
                             .arg(register_.completeBaseName(),
                                  QDateTime::currentDateTime().toString("dd.MM.yyyy HH-mm"), register_.suffix());
    QString why;
    for (const QString& folder : {DataFolderPath(), QDir::homePath(), QDir::tempPath()}) {
        if (!QFileInfo(folder).isDir())
            continue;
        const QString copy = QDir(folder).filePath(name);
        try {
            if (!db_)
                break;
            db_->SaveCopyAs(copy);
            return QString("Папку базы данных «%1» удалили, пока программа работала, и журнал действий вместе с ней: "
                           "базу данных некуда записать. Всё, что в ней было, со всеми действиями этого сеанса, "
                           "сохранено в файле «%2». Верните его на место базы данных или выберите его в настройках.")
                .arg(register_.absolutePath(), copy);
        } catch (const AppError& e) {
            why = e.text();
        }
    }
    return QString("Папку базы данных «%1» удалили, пока программа работала, и журнал действий вместе с ней: базу "
                   "данных некуда записать, и сохранить её копию не удалось%2. Действия этого сеанса не сохранены.")
        .arg(register_.absolutePath(), why.isEmpty() ? QString() : ": " + why);
}

QString TWorkbookWriter::Finish()
{
    RefuseWhileWaiting();
    QString failure;
    // On the worker's thread: an office it started again is tied to it.
    thread_->Post([this, &failure] {
        // A copy started now waits for this last store instead of being refused.
        if (db_ && FolderGone().isEmpty())
            db_->MarkClosing();
        Drain();
        bool whole = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            whole = !unstored_ && applied_ == records_.size();
            failure = lastFailure_;
        }
        // The register's folder was removed while the program ran (its journal with it): what the
        // open workbook holds goes to a file of its own, and the manager hears where.
        if (!FolderGone().isEmpty()) {
            const QString rescued = RescueCopy();
            if (db_)
                db_->DropUnstored();  // its place is gone: nothing is written there
            try {
                if (db_)
                    db_->Close();
            } catch (const AppError&) {
            }
            db_.reset();
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            failure = rescued;
            return;
        }
        if (db_) {
            try {
                db_->Close();
                failure.clear();
            } catch (const AppError& e) {
                failure = e.text();
                whole = false;
            }
            db_.reset();
        }
        if (!whole && failure.isEmpty())
            failure = QString("Не удалось записать базу данных «%1».").arg(path_);
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        if (whole && !refusal_.isEmpty())
            failure.clear();  // said when it was found; nothing waits
        if (keepJournal_)
            return;
        if (whole) {
            try {
                journal_->Clear();
            } catch (const AppError&) {
            }
        } else {
            failure += QString("\n\nВсе действия сохранены в журнале «%1»: они будут внесены в базу при следующем "
                               "запуске программы.")
                           .arg(journal_->Path());
        }
    });
    thread_->WaitIdle();
    return failure;
}
