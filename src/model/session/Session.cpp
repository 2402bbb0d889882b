#include "session/Session.h"

#include "office/DocumentsOffice.h"
#include "office/Office.h"
#include "platform/AppError.h"
#include "platform/WorkerThread.h"
#include "register/server/ServerRegister.h"
#include "register/workbook/GoodCopy.h"
#include "register/workbook/WorkbookRegister.h"
#include "register/uCompany.h"
#include "register/workbook/uDataBase.h"
#include "session/uParam.h"
#include "session/uWorker.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <mutex>

namespace {

// The register as an opening left it: open, or the reason it is not.
struct Opened {
    std::unique_ptr<TRegister> reg;
    QString error;
    bool copyOpen = false;
    bool damaged = false;  // the file was found damaged and left as it was
};

// Where the settings keep the register: on a server when they name one, else in the workbook.
struct RegisterPlace {
    RegisterPlace(const TParam& param, bool readOnly)
        : connection(param.RegisterConnection), path(param.RegisterPath()), holder(param.RegisterHolder()),
          readOnly(readOnly)
    {
    }
    QString connection;
    QString path;
    QString holder;
    bool readOnly = false;
};

std::unique_ptr<TRegister> makeRegister(const RegisterPlace& place, std::function<bool(const QString&)> ask,
                                        const TDataBase::Waiting& waiting)
{
    if (!place.connection.isEmpty())
        return std::make_unique<TServerRegister>(place.connection);
    TWorkbookRegister::Options options;
    options.askReplay = std::move(ask);
    options.readOnly = place.readOnly;
    return TWorkbookRegister::Open(place.path, place.holder, waiting, std::move(options));
}

Opened openRegister(const RegisterPlace& place, std::function<bool(const QString&)> ask,
                    const TDataBase::Waiting& waiting = {})
{
    Opened result;
    try {
        result.reg = makeRegister(place, std::move(ask), waiting);
        // The orders' list is made here, behind the window: read from a server at 100,000 rows it
        // took most of a second at the first opening of "Заказы". What fails here is said when
        // the list is opened.
        try {
            result.reg->OrderSummaries();
            // And the payments, which "Заказы" shows beside the orders (5,000 from a server: 35 ms).
            result.reg->Payments();
            // So are the buyers' list and what its filter looks in: the first key typed in the
            // order window's filter made them, 60 ms at 20,000 buyers.
            result.reg->Buyers().PrepareSearch();
        } catch (const AppError&) {
        }
    } catch (const RegisterCopyOpenError& e) {
        result.error = e.text();
        result.copyOpen = true;
    } catch (const RegisterDamagedError& e) {
        result.error = e.text();
        result.damaged = true;
    } catch (const AppError& e) {
        result.error = e.text();
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    return result;
}

// A handler called on the office thread that runs on the context's thread instead, as long as the
// context and the session live.
TSession::NoticeHandler onThreadOf(QObject* context, std::weak_ptr<int> life, TSession::NoticeHandler handler)
{
    QPointer<QObject> guard = context;
    return [guard, life, handler](const QString& text) {
        if (!guard)
            return;
        QMetaObject::invokeMethod(guard.data(), [life, handler, text] {
            if (!life.expired())
                handler(text);
        }, Qt::QueuedConnection);
    };
}

}  // namespace

// What the office thread hands back when the register's opening ends.
struct TSession::Opening {
    std::mutex mutex;
    Opened result;
};

// A question of the office thread waiting for its answer from the window's thread.
struct TSession::Asking {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool answer = false;
    bool cancelled = false;  // the session ends: nobody will answer
};

// The papers' office as the office thread started it.
struct TSession::Warmup {
    std::mutex mutex;
    std::shared_ptr<office::Office> office;
};

TSession::TSession(const QString& ProgramFolder, bool DocumentsVisible)
    : param_(std::make_unique<TParam>(ProgramFolder)), documentsVisible_(DocumentsVisible)
{
}

TSession::~TSession()
{
    try {
        End();
    } catch (...) {
    }
}

void TSession::ReadSettings()
{
    try {
        param_->LoadSettings();
        param_->CheckRegisterSetting();
    } catch (const AppError& e) {
        param_->SetLastError(e.text());
        throw;
    }
}

void TSession::Load()
{
    ReadSettings();
    Opened opened = openRegister(RegisterPlace(*param_, readOnly_), ask_);
    damaged_ = opened.damaged;
    if (!opened.reg) {
        param_->SetLastError(opened.error);
        throw AppError(opened.error);
    }
    UseRegister(std::move(opened.reg));
}

void TSession::BeginLoad(QObject* Context, OpenedHandler Done)
{
    ReadSettings();
    if (!officeThread_)
        officeThread_ = std::make_unique<TWorkerThread>();
    auto opening = std::make_shared<Opening>();
    opening_ = opening;
    // The first paper of the day waited 8 to 16 s for its office: once the register is open, the
    // papers' office starts behind it. Nothing shows until a paper is made.
    std::shared_ptr<Warmup> warmup;
    if (!documentsOffice_)
        warmup_ = warmup = std::make_shared<Warmup>();
    const bool visible = documentsVisible_;
    std::weak_ptr<int> life = life_;
    auto ask = AskFromOfficeThread();
    const RegisterPlace place(*param_, readOnly_);
    // A copy of the program that is closing is waited for: the window says so meanwhile.
    const TDataBase::Waiting waiting = waiting_ ? onThreadOf(Context, life, waiting_) : TDataBase::Waiting();
    const QString contract = param_->ContractTemplatePath(), score = param_->ScoreTemplatePath();
    officeThread_->Post([this, life, opening, warmup, visible, place, ask, waiting, contract, score, Context,
                         Done = std::move(Done)] {
        Opened opened = openRegister(place, ask, waiting);
        const bool registerOpen = opened.reg != nullptr;
        {
            std::lock_guard<std::mutex> lock(opening->mutex);
            opening->result = std::move(opened);
        }
        // The session waits for this task before it ends, so the context is still there.
        QMetaObject::invokeMethod(Context, [this, life, opening, Done] {
            if (life.expired() || opening_ != opening)
                return;  // the session ended meanwhile and took what was opened
            QString error;
            bool copyOpen = false;
            {
                std::lock_guard<std::mutex> lock(opening->mutex);
                error = opening->result.error;
                copyOpen = opening->result.copyOpen;
                damaged_ = opening->result.damaged;
            }
            TakeOpened();
            if (!error.isEmpty())
                param_->SetLastError(error);
            Done(error, copyOpen);
        }, Qt::QueuedConnection);
        if (!warmup || !registerOpen)
            return;
        std::shared_ptr<office::Office> started;
        try {
            started = office::StartDocumentsOffice(visible);
            // The first contract paid a second more than the next ones for loading the word
            // processor: both components are loaded now, behind the window.
            TDocument::WarmUp(*started, contract, score);
        } catch (...) {
            if (!started)
                return;  // asked for again when a paper is made, and said then
        }
        std::lock_guard<std::mutex> lock(warmup->mutex);
        warmup->office = std::move(started);
    });
}

void TSession::TakeWarmedUpOffice()
{
    if (!warmup_)
        return;
    officeThread_->WaitIdle();
    std::shared_ptr<office::Office> started;
    {
        std::lock_guard<std::mutex> lock(warmup_->mutex);
        started = std::move(warmup_->office);
    }
    warmup_.reset();
    if (started && !documentsOffice_) {
        documentsOffice_ = std::move(started);
        ownsDocumentsOffice_ = true;
    } else if (started) {
        started->endIfUnused();
        started->shutdown();
    }
}

bool TSession::RegisterOpening() const { return opening_ != nullptr; }

bool TSession::GoodCopyKept() const { return !good_copy::Existing(param_->RegisterPath()).isEmpty(); }

QString TSession::RestoreRegister()
{
    if (register_ || opening_)
        throw AppError("База данных уже открыта: восстановить её из копии можно, только пока она не открыта.");
    return good_copy::Restore(param_->RegisterPath());
}

void TSession::SetRegisterEvents(QObject* Context, NoticeHandler Notice, QuestionHandler Ask, NoticeHandler Waiting)
{
    eventsContext_ = Context;
    notice_ = std::move(Notice);
    ask_ = std::move(Ask);
    waiting_ = std::move(Waiting);
}

std::function<bool(const QString&)> TSession::AskFromOfficeThread()
{
    if (!ask_ || !eventsContext_)
        return {};
    auto asking = std::make_shared<Asking>();
    asking_ = asking;
    QObject* context = eventsContext_;
    QuestionHandler ask = ask_;
    return [asking, context, ask](const QString& question) {
        {
            std::lock_guard<std::mutex> lock(asking->mutex);
            asking->done = false;
        }
        QMetaObject::invokeMethod(context, [asking, ask, question] {
            const bool answer = ask(question);
            std::lock_guard<std::mutex> lock(asking->mutex);
            asking->answer = answer;
            asking->done = true;
            asking->answered.notify_all();
        }, Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(asking->mutex);
        asking->answered.wait(lock, [&] { return asking->done || asking->cancelled; });
        if (!asking->done)
            throw AppError("Программа закрывается: база данных не открыта, журнал оставлен как был.");
        return asking->answer;
    };
}

void TSession::TakeOpened()
{
    if (!opening_)
        return;
    std::unique_ptr<TRegister> opened;
    {
        std::lock_guard<std::mutex> lock(opening_->mutex);
        opened = std::move(opening_->result.reg);
    }
    opening_.reset();
    if (opened)
        UseRegister(std::move(opened));
}

void TSession::UseRegister(std::unique_ptr<TRegister> Register)
{
    register_ = std::move(Register);
    if (register_ && !register_->OpeningNote().isEmpty())
        StartNotes << register_->OpeningNote();
    if (register_ && notice_ && eventsContext_)
        register_->SetNotice(onThreadOf(eventsContext_, life_, notice_));
    MakeManager(true);
}

void TSession::MakeManager(bool Starting)
{
    // The number begins every order code from its low 16 bits read as a signed value. Where the
    // server gives each manager an account of his own, the account's number is his.
    quint32 number = param_->ManagerNumber;
    if (register_) {
        const TRegister::TAccount account = register_->Account();
        if (account.perManager && account.number > 0 && quint32(account.number) != number) {
            const QString said = QString("Учётная запись «%1» на сервере — менеджер %2: заказы сохраняются под этим "
                                         "номером (в настройках программы указан %3).")
                                     .arg(account.name)
                                     .arg(account.number)
                                     .arg(number);
            if (Starting)
                StartNotes << said;
            else
                Note(said);
            number = quint32(account.number);
        }
    }
    worker_ = std::make_unique<TWorker>(param_->ManagerName, static_cast<qint16>(number & 0xFFFFu));
    if (register_)
        register_->SetManager(worker_->Number);
}

void TSession::ManagerChanged()
{
    if (worker_)
        MakeManager();
}

std::shared_ptr<office::Office> TSession::DocumentsOffice()
{
    TakeWarmedUpOffice();
    if (!documentsOffice_ || !documentsOffice_->isRunning()) {
        documentsOffice_ = office::StartDocumentsOffice(documentsVisible_);
        ownsDocumentsOffice_ = true;
    }
    return documentsOffice_;
}

void TSession::SetDocumentsOffice(std::shared_ptr<office::Office> Office)
{
    TakeWarmedUpOffice();
    documentsOffice_ = std::move(Office);
    ownsDocumentsOffice_ = false;
}

TPaperSources TSession::Papers()
{
    TPaperSources sources;
    sources.ContractTemplate = param_->ContractTemplatePath();
    sources.ScoreTemplate = param_->ScoreTemplatePath();
    sources.Office = [this] { return DocumentsOffice(); };
    sources.Visible = documentsVisible_;
    sources.Vat = param_->Vat;
    sources.Accountant = param_->Accountant;
    return sources;
}

void TSession::End()
{
    // Before anything that may keep this copy a while (an opening or a warm-up to wait for): a
    // copy started now waits for the last store instead of being refused.
    if (register_)
        register_->AnnounceClosing();
    // An opening under way is waited for: what it opens is closed like the rest. A question it
    // still waits on will not be answered now.
    if (asking_) {
        std::lock_guard<std::mutex> lock(asking_->mutex);
        asking_->cancelled = true;
        asking_->answered.notify_all();
    }
    if (opening_ && officeThread_) {
        officeThread_->WaitIdle();
        TakeOpened();
    }
    worker_.reset();
    QString failure;
    if (register_) {
        // What the closing store meets is said by Close itself; a notice now would come after
        // the window has gone.
        register_->SetNotice({});
        try {
            register_->Close();
        } catch (const AppError& e) {
            failure = e.text();
        }
        register_.reset();
    }
    // A private office for the papers ends too; the manager's own office keeps them open, and
    // ends only when we started it and it holds nothing.
    TakeWarmedUpOffice();
    if (documentsOffice_ && ownsDocumentsOffice_) {
        documentsOffice_->endIfUnused();
        documentsOffice_->shutdown();
    }
    documentsOffice_.reset();
    officeThread_.reset();
    if (!failure.isEmpty())
        throw AppError(failure);
}
