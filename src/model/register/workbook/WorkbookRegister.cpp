#include "register/workbook/WorkbookRegister.h"

#include "register/RowsByIdentity.h"

#include "register/workbook/RegisterLock.h"

#include "platform/AppError.h"
#include "platform/DiskWait.h"
#include "platform/Formats.h"
#include "platform/WholeText.h"
#include "register/OrderCounter.h"
#include "register/workbook/GoodCopy.h"
#include "register/workbook/uDataBase.h"
#include "office/Office.h"

#include <QDateTime>
#include <QFileInfo>

#include <utility>

namespace {

using Kind = TJournal::Record::Kind;

const QString kCounterPlace = QStringLiteral("лист 3, ячейка A1");

QString replayQuestion(const QString& workbook, const TJournal& journal, qsizetype actions, const QString& aside)
{
    return QString("Файл базы данных «%1» изменился после того, как программа записала в журнал «%2» действия, ещё не "
                   "внесённые в него (программа или офис были остановлены). Записей в журнале: %3.\n\n"
                   "Внести их в базу сейчас? Если ответить «Нет», журнал будет сохранён в файле «%4», а база "
                   "откроется как есть.")
        .arg(workbook, journal.Path(), FormatWhole(actions), aside);
}

}  // namespace

TWorkbookRegister::TWorkbookRegister(std::unique_ptr<TDataBase> DataBase, Options Options)
    : TWorkbookRegister(QString(), std::move(DataBase), TRegisterCopy(), std::move(Options))
{
}

TWorkbookRegister::TWorkbookRegister(std::unique_ptr<TDataBase> DataBase)
    : TWorkbookRegister(std::move(DataBase), Options())
{
}

TWorkbookRegister::TWorkbookRegister(const QString& Path, std::unique_ptr<TDataBase> DataBase, TRegisterCopy Read,
                                     Options Options)
    : path_(DataBase ? DataBase->Path() : Path), readOnly_(Options.readOnly)
{
    auto journal = std::make_unique<TJournal>(path_);
    // Only read: the journal stays for the file it belongs to, untouched.
    QVector<TJournal::Record> pending = readOnly_ ? QVector<TJournal::Record>() : journal->Read();
    // Said once the windows can hear it.
    damage_ = journal->DamageReport();
    TRegisterCopy mirror = DataBase ? TRegisterCopy::Load(*DataBase) : std::move(Read);
    // The office must read the file as the program did before it writes to it.
    std::optional<TRegisterCopy> asRead;
    if (!DataBase)
        asRead = mirror;
    if (!pending.isEmpty()) {
        // A journal for the workbook as it stands is applied without a word; one whose workbook
        // changed behind its back (restored from a copy, edited by hand) only when the manager
        // says so.
        bool replay = true;
        if (!journal->Accepts(TJournal::StampOf(path_))) {
            const QString aside =
                journal->Path() + "." + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".bak";
            replay = !Options.askReplay ||
                     Options.askReplay(replayQuestion(path_, *journal, pending.size(), QFileInfo(aside).fileName()));
            if (!replay) {
                journal->SetAside(aside);
                pending.clear();
            }
        }
        for (const TJournal::Record& r : pending) {
            if (DataBase)
                TWorkbookWriter::Apply(*DataBase, mirror, r, true);
            else
                mirror.Apply(r, true);  // the office applies them when it has the workbook
        }
    }
    copy_ = mirror;
    // Made here, behind the window, rather than at the first opening of the orders' list.
    summaries_.Reset(copy_.orders);
    summariesValid_ = true;
    writer_ = std::make_unique<TWorkbookWriter>(path_, std::move(DataBase), std::move(mirror), std::move(journal),
                                                std::move(pending), std::move(Options.reopen), std::move(asRead));
    if (readOnly_)
        writer_->KeepJournal();
}

std::optional<TRegisterCopy> TWorkbookRegister::ReadFile(const QString& Path)
{
    xls::Reading refusal;
    std::optional<TRegisterCopy> read = TRegisterCopy::Read(Path, &refusal);
    switch (refusal.kind) {
    case xls::Refusal::None:
    case xls::Refusal::OfficeOnly:
        return read;
    case xls::Refusal::Damaged:
        // The office opens many a damaged file without a word, and its first store would write
        // what it made of it over the register.
        throw RegisterDamagedError(Path, refusal.refused);
    case xls::Refusal::NotABook:
        throw AppError(QString("Файл базы данных «%1» не является книгой электронной таблицы (%2): программа не "
                               "будет в него записывать.%3")
                           .arg(Path, refusal.refused,
                                good_copy::Existing(Path).isEmpty()
                                    ? QString()
                                    : QString(" Исправная копия базы, записанная программой: «%1».")
                                          .arg(good_copy::Existing(Path))));
    case xls::Refusal::Password:
        break;
    }
    throw AppError(QString("Файл базы данных «%1» защищён паролем: программа не может ни прочитать его, ни записать. "
                           "Снимите пароль в офисе (сохраните книгу без пароля) и откройте программу снова.")
                       .arg(Path));
}

std::unique_ptr<TWorkbookRegister> TWorkbookRegister::Open(const QString& Path, const QString& Holder,
                                                           const TRegisterLock::Waiting& Waiting, Options Options)
{
    const QString problem = TDataBase::FileProblem(Path);
    if (!problem.isEmpty())
        throw office::OfficeError(problem);
    // The office that stores the register, and any that replaces it, works under this lock. A
    // caller may bring its own (tests: an office it keeps).
    if (!Options.reopen) {
        auto lock = std::make_shared<TRegisterLock>(Path, Holder, Waiting);
        Options.reopen = [Path, Holder, lock] { return std::make_unique<TDataBase>(Path, lock, Holder); };
    }
    std::optional<TRegisterCopy> read;
    // A workbook that another office holds could be read, but never stored: the office's own
    // opening says who holds it.
    office::Office::removeStaleLock(Path);
    if (!Options.readOnly && Path.endsWith(".xls", Qt::CaseInsensitive) && office::Office::lockHolder(Path).isEmpty())
        read = ReadFile(Path);
    if (!read)
        return std::make_unique<TWorkbookRegister>(Options.reopen(), std::move(Options));
    return std::unique_ptr<TWorkbookRegister>(new TWorkbookRegister(Path, nullptr, std::move(*read), std::move(Options)));
}

TWorkbookRegister::~TWorkbookRegister() = default;

void TWorkbookRegister::SetNotice(Notice Notice)
{
    if (Notice && !damage_.isEmpty())
        Notice(std::exchange(damage_, QString()));
    writer_->SetNotice(std::move(Notice));
}

TDataBase& TWorkbookRegister::DataBase()
{
    TDataBase& db = writer_->DataBase();
    stale_ = true;
    return db;
}

void TWorkbookRegister::Settle() { writer_->Settle(); }

TRegisterCopy& TWorkbookRegister::Copy()
{
    if (stale_ && depth_ == 0) {
        copy_ = writer_->Reread();
        stale_ = false;
        summariesValid_ = false;
        learned_.reset();
    }
    return copy_;
}

void TWorkbookRegister::CheckRoom(qint32 lastRow, const char* what)
{
    const qint32 limit = Copy().rowLimit;
    if (lastRow <= limit)
        return;
    throw AppError(QString("База данных «%1» заполнена: на листе %2 файла не может быть больше %3 строк, а запись "
                           "заняла бы строку %4. Заведите новый файл базы данных: сохраните этот под другим именем "
                           "и положите на его место пустую базу из папки share/orderdesk/documents программы.")
                       .arg(path_, what, FormatWhole(limit), FormatWhole(lastRow)));
}

void TWorkbookRegister::Apply(const TJournal::Record& r, TRegisterCopy::Undo& undo)
{
    const TRegisterCopy::Change change = copy_.Apply(r, false, &undo, learned_ ? &*learned_ : nullptr);
    // What the rows teach follows an order put after the last row; anything else is learned
    // again when asked.
    const bool appended = r.kind == Kind::OrderRowsWritten && change.deleted.isEmpty() &&
                          change.writtenAt + r.rows.size() - 1 == copy_.orders.size();
    if (learned_ && appended)
        learned_->Put(catalogue::Learn(r.rows));
    else if (r.kind == Kind::OrderRowsWritten || r.kind == Kind::OrderRowsDeleted)
        learned_.reset();
    if (r.kind == Kind::OrdersPointed)
        summariesValid_ = false;  // the buyers' names in the list changed
    if (!summariesValid_)
        return;
    if (r.kind == Kind::OrderRowsWritten)
        summaries_.Written(r.rows);
    else if (r.kind == Kind::OrderRowsDeleted)
        summaries_.Deleted(r.code, r.number);
}

void TWorkbookRegister::PutBack(const QVector<TRegisterCopy::Undo>& undo)
{
    for (qsizetype i = undo.size() - 1; i >= 0; --i)
        copy_.Revert(undo[i]);
    summariesValid_ = false;
    learned_.reset();
}

void TWorkbookRegister::Record(const TJournal::Record& Action)
{
    // Before the copy changes: a call from inside another's wait for the disk is refused whole.
    if (disk_wait::Waiting())
        throw AppError(disk_wait::BusyRefusal());
    TJournal::Record r = Action;
    r.manager = manager_;
    if (readOnly_)
        throw AppError(QString("База данных «%1» открыта только для чтения, потому что её файл повреждён: изменения в "
                               "неё не вносятся. Восстановите базу из исправной копии и откройте программу снова.")
                           .arg(path_));
    CheckCellTexts(r);
    if (depth_ > 0) {
        Apply(r, undo_.emplace_back());
        action_ << r;
        return;
    }
    QVector<TRegisterCopy::Undo> undo(1);
    Apply(r, undo.front());
    try {
        writer_->Commit({r});
    } catch (...) {
        // Not in the journal, not done.
        PutBack(undo);
        throw;
    }
}

void TWorkbookRegister::CheckCellTexts(const TJournal::Record& r)
{
    // The file keeps no more than a cell's worth, and the office can store no half of a
    // surrogate pair: either would be answered here and lost or fail every store later.
    const auto check = [](const QString& text) {
        if (text.size() > TDataBase::MaxCellText)
            throw AppError(QString("Текст «%1…» слишком длинный: в ячейку базы данных помещается не больше %2 знаков, "
                                   "а в нём %3. Сократите его.")
                               .arg(text.left(40), FormatWhole(TDataBase::MaxCellText), FormatWhole(text.size())));
        RequireWholeText(text);
    };
    check(r.code);
    check(r.number);
    for (const QString& cell : r.cells)
        check(cell);
    for (const QStringList& row : r.rows)
        for (const QString& cell : row)
            check(cell);
}

void TWorkbookRegister::BeginAction()
{
    if (disk_wait::Waiting())
        throw AppError(disk_wait::BusyRefusal());
    if (depth_ == 0) {
        // Read again before the action counts as begun: inside one, the copy is never read anew,
        // and a change made through DataBase() would be missed.
        Copy();
        undo_.clear();
        action_.clear();
    }
    ++depth_;
}

void TWorkbookRegister::CommitAction()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    const QVector<TJournal::Record> action = std::move(action_);
    action_.clear();
    try {
        writer_->Commit(action);
    } catch (...) {
        // Not in the journal, not done: the copy is as the action found it.
        PutBack(std::exchange(undo_, {}));
        throw;
    }
    undo_.clear();
}

void TWorkbookRegister::CancelAction()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    PutBack(std::exchange(undo_, {}));
    action_.clear();
}

qint32 TWorkbookRegister::AppendBuyer(const TCompany& Buyer)
{
    const qint32 row = Copy().nextBuyerRow;
    CheckRoom(row, "покупателей");
    TJournal::Record r;
    r.kind = Kind::BuyerAdded;
    r.row = row;
    r.cells = Buyer.ToRegisterRow(row);
    Record(r);
    return row;
}

QVector<QStringList> TWorkbookRegister::OrderRows() { return Copy().orders; }

QVector<QStringList> TWorkbookRegister::BuyerRows() { return Copy().buyers; }

void TWorkbookRegister::SetBuyerRow(qint32 Row, const QStringList& Before, const QStringList& After)
{
    const QVector<QStringList>& buyers = Copy().buyers;
    if (Row < 1 || Row > buyers.size() || buyers[Row - 1] != Before)
        throw AppError(QString("Покупатель «%1» изменён в базе данных после того, как был прочитан. Ничего не "
                               "изменено: откройте список покупателей заново.")
                           .arg(Before.value(1)));
    TJournal::Record r;
    r.kind = Kind::BuyerRowSet;
    r.row = Row;
    r.cells = After;
    r.rows = {Before};
    Record(r);
}

void TWorkbookRegister::PointOrders(const QVector<QPair<QString, QString>>& Orders, const TBuyerRef& Buyer)
{
    if (Orders.isEmpty())
        return;
    TJournal::Record r;
    r.kind = Kind::OrdersPointed;
    for (const auto& [code, number] : Orders)
        r.rows << QStringList{code, number};
    r.cells = {Buyer.Name, Buyer.Inn, Buyer.Kpp};
    Record(r);
}

QVector<TOrderSummary> TWorkbookRegister::OrderSummaries()
{
    const TRegisterCopy& copy = Copy();
    if (!summariesValid_) {
        summaries_.Reset(copy.orders);
        summariesValid_ = true;
    }
    return summaries_.Latest();
}

TRegisterSheets TWorkbookRegister::Sheets()
{
    const TRegisterCopy& copy = Copy();
    return {copy.buyers, copy.orders, copy.counter, ProductRows(), Payments(), Shipments()};
}

QVector<QStringList> TWorkbookRegister::ProductRows() { return Catalogue().Rows(); }

catalogue::TRows TWorkbookRegister::Catalogue()
{
    const TRegisterCopy& copy = Copy();
    if (copy.hasProducts)
        return copy.products.Indexed();
    if (!learned_)
        learned_ = catalogue::TRows(catalogue::Learn(copy.orders));
    return learned_->Indexed();
}

void TWorkbookRegister::ChangeProducts(TJournal::Record Change)
{
    // The first change of a register made before the catalogue brings the sheet with what the
    // orders taught, so that the manager's catalogue does not shrink to the one entry changed.
    Change.value = TRegisterCopy::kLearnFirst;
    Record(Change);
}

void TWorkbookRegister::PutProducts(const QVector<QStringList>& Rows)
{
    if (Rows.isEmpty())
        return;
    // The entries the sheet will hold, those a register without one learns first included.
    const catalogue::TRows known = Catalogue();
    int added = 0;
    for (const QStringList& row : Rows)
        added += known.IndexOf(catalogue::KeyOf(row)) < 0;
    CheckRoom(1 + known.Size() + added, "товаров");
    TJournal::Record r;
    r.kind = Kind::ProductsPut;
    r.rows = Rows;
    ChangeProducts(r);
}

void TWorkbookRegister::RemoveProducts(const QStringList& Keys)
{
    if (Keys.isEmpty())
        return;
    TJournal::Record r;
    r.kind = Kind::ProductsRemoved;
    r.cells = Keys;
    ChangeProducts(r);
}

QVector<TPayment> TWorkbookRegister::Payments()
{
    const TRegisterCopy& copy = Copy();
    // Read once while the sheet's rows are the ones read: "Заказы" and "Долги" ask at every showing.
    if (copy.payments.isSharedWith(paymentsRead_.rows) && !copy.payments.isEmpty())
        return paymentsRead_.payments;
    paymentsRead_ = {copy.payments, payment_row::FromRows(copy.payments)};
    return paymentsRead_.payments;
}

void TWorkbookRegister::PutPayments(const QVector<TPayment>& Parts, const QString& Removed)
{
    TJournal::Record r;
    r.kind = Kind::PaymentPut;
    r.code = Removed;
    for (const TPayment& p : Parts)
        r.rows << payment_row::Cells(p);
    QVector<QStringList> after = Copy().payments;
    payment_row::Put(after, r.rows, Removed);
    CheckRoom(1 + after.size(), "оплат");
    // As for the catalogue's first change: a register without the catalogue's sheet gets it with
    // what its orders teach, before the payments' sheet.
    r.value = TRegisterCopy::kLearnFirst;
    Record(r);
}

QVector<TShipment> TWorkbookRegister::Shipments()
{
    const TRegisterCopy& copy = Copy();
    // Read once while the sheet's rows are the ones read, as the payments.
    if (!copy.shipments.isSharedWith(shipmentsRead_.rows) || copy.shipments.isEmpty())
        shipmentsRead_ = {copy.shipments, shipment_row::FromRows(copy.shipments)};
    return shipmentsRead_.shipments;
}

void TWorkbookRegister::PutShipment(const TShipment& Shipment)
{
    TJournal::Record r;
    r.kind = Kind::ShipmentPut;
    r.code = Shipment.Identity();
    r.rows = shipment_row::Rows(Shipment);
    QVector<QStringList> after = Copy().shipments;
    PutByIdentity(after, r.rows, r.code, shipment_row::IdentityOf);
    CheckRoom(1 + after.size(), "отгрузок");
    r.value = TRegisterCopy::kLearnFirst;
    Record(r);
}

qint32 TWorkbookRegister::Counter(qint32 emptyValue) { return CounterValue(Copy().counter, emptyValue, kCounterPlace); }

qint32 TWorkbookRegister::LastOrderNumber() { return Counter(0); }

namespace {
TJournal::Record counterSet(qint32 value)
{
    TJournal::Record r;
    r.kind = Kind::CounterSet;
    r.value = value;
    return r;
}
}  // namespace

qint32 TWorkbookRegister::TakeOrderNumber()
{
    const qint32 next = NextOrderNumber(Counter(0), kCounterPlace);
    Record(counterSet(next));
    return next;
}

qint32 TWorkbookRegister::GiveBackOrderNumber()
{
    const qint32 previous = Counter(1) - 1;
    Record(counterSet(previous));
    return previous;
}

void TWorkbookRegister::WriteOrderRows(const QVector<QStringList>& Rows)
{
    const qint32 first = Copy().nextOrderRow;
    CheckRoom(first + Rows.size() - 1, "заказов");
    if (Rows.isEmpty())
        return;
    TJournal::Record r;
    r.kind = Kind::OrderRowsWritten;
    r.number = Rows.front().value(0);
    r.code = Rows.front().value(TRegisterCopy::kCodeColumn - 1);
    r.rows = Rows;
    // Every row as wide as the sheet keeps it: an older caller's 13 texts read back as 15.
    for (QStringList& row : r.rows)
        while (row.size() < TRegisterCopy::kOrderColumns)
            row << QString();
    Record(r);
}

void TWorkbookRegister::DeleteOrderRows(const QString& Code, const QString& Number)
{
    // No record for an order that is not there: nothing to sync, nothing to store.
    if (!Copy().HasOrder(Code, Number))
        return;
    TJournal::Record r;
    r.kind = Kind::OrderRowsDeleted;
    r.code = Code;
    r.number = Number;
    Record(r);
}

void TWorkbookRegister::Save() { writer_->Store(); }

void TWorkbookRegister::Close()
{
    const QString failure = writer_->Finish();
    if (!failure.isEmpty())
        throw AppError(failure);
}

void TWorkbookRegister::AnnounceClosing() { TRegisterLock::AnnounceClosing(path_); }
