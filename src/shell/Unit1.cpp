#include "shell/Unit1.h"

#include "office/DocumentsOffice.h"
#include "platform/AppError.h"
#include "platform/WorkerThread.h"
#include "orders/uAddProduct.h"
#include "orders/uCreateOrder.h"
#include "register/uAddCompany.h"
#include "register/uCompany.h"
#include "register/uDataBase.h"
#include "shell/ErrorBoundary.h"
#include "shell/Modal.h"
#include "shell/fAddMeasure.h"
#include "shell/uAddPostRepresentative.h"
#include "shell/uEditParam.h"
#include "shell/WindowStyle.h"
#include "shell/uError.h"
#include "shell/uParam.h"
#include "shell/uWorker.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <mutex>

TfMain* fMain = nullptr;

namespace {
const QString kStartNotice = QStringLiteral("Настройки программы не ицилизированны. Правильная работа программы не возможна");
const QString kCopyOpenNotice =
    QStringLiteral("Вероятно копия базы данных уже открыта. Закройте все копии и откройте программу заново");
}  // namespace

// What the office thread hands back when the register's opening ends.
struct TfMain::Opening {
    std::mutex mutex;
    bool done = false;
    std::unique_ptr<TDataBase> register_;
    QString error;
    bool copyOpen = false;
};

TfMain::TfMain(const QString& ProgramFolder, QWidget* parent)
    : QWidget(parent), ui(new Ui::TfMain)
{
    ui->setupUi(this);
    SetupFixedWindow(this, QSize(471, 156));
    // The memo is flat and takes the colour of the buttons.
    QPalette memo = ui->Memo1->palette();
    memo.setColor(QPalette::Base, memo.color(QPalette::Button));
    ui->Memo1->setPalette(memo);

    ConnectGuarded(ui->addCompany, this, &TfMain::addCompanyClick);
    ConnectGuarded(ui->Button2, this, &TfMain::Button2Click);
    ConnectGuarded(ui->Button3, this, &TfMain::Button3Click);

    Guarded([&] { FormCreate(ProgramFolder); });
    // The dialogs that live for the whole run, in the order the program has always made them.
    fAddPostRepresentative = new TfAddPostRepresentative;
    fAddProduct = new TfAddProduct;
    fAddMeasure1 = new TfAddMeasure1;
}

TfMain::~TfMain()
{
    // Ended without a close (the application quit): the register must still be saved.
    FormClose();
    delete fAddPostRepresentative;
    fAddPostRepresentative = nullptr;
    delete fAddProduct;
    fAddProduct = nullptr;
    delete fAddMeasure1;
    fAddMeasure1 = nullptr;
    // The windows made on first use go with their owner; forget them.
    fAddCompany = nullptr;
    fEditParam = nullptr;
    fCreateOrder = nullptr;
    delete ui;
}

void TfMain::FormCreate(const QString& ProgramFolder)
{
    Param = new TParam(ProgramFolder);
    try {
        Param->LoadSettings();
        Param->CheckRegisterSetting();
    } catch (const AppError& e) {
        Param->SetLastError(e.text());
        StartFailed(e.text(), false);
        return;
    }
    StartOpeningRegister();
}

void TfMain::StartOpeningRegister()
{
    // Starting the office and opening the workbook takes seconds: the window is up meanwhile.
    ui->Memo1->setPlainText("Открываю базу данных…");
    if (!officeThread_)
        officeThread_ = std::make_unique<TWorkerThread>();
    auto opening = std::make_shared<Opening>();
    opening_ = opening;
    const QString path = Param->RegisterPath();
    const QString holder = Param->RegisterHolder();
    officeThread_->Post([this, opening, path, holder] {
        std::unique_ptr<TDataBase> db;
        QString error;
        bool copyOpen = false;
        try {
            db = std::make_unique<TDataBase>(path, holder);
        } catch (const RegisterCopyOpenError& e) {
            error = e.text();
            copyOpen = true;
        } catch (const AppError& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        {
            std::lock_guard<std::mutex> lock(opening->mutex);
            opening->register_ = std::move(db);
            opening->error = error;
            opening->copyOpen = copyOpen;
            opening->done = true;
        }
        // The window waits for this task before it goes, so it is still there to receive this.
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { RegisterOpened(); }); }, Qt::QueuedConnection);
    });
}

void TfMain::RegisterOpened()
{
    if (!opening_)
        return;  // the close took it over
    std::unique_ptr<TDataBase> db;
    QString error;
    bool copyOpen = false;
    {
        std::lock_guard<std::mutex> lock(opening_->mutex);
        if (!opening_->done)
            return;
        db = std::move(opening_->register_);
        error = opening_->error;
        copyOpen = opening_->copyOpen;
    }
    opening_.reset();
    if (!db) {
        Param->SetLastError(error);
        StartFailed(error, copyOpen);
        return;
    }
    Param->DataBase = db.release();
    Worker = new TWorker(Param->ManagerName, static_cast<qint16>(Param->ManagerNumber & 0xFFFFu));
    ui->Label1->setText("Менеджер: " + Worker->Name);
    ui->Label2->setText("Компания: " + Param->Company->name);
    Param->DataBase->SetVisible(false);
    const QString warning = Param->SettingsWarning();
    ui->Memo1->setPlainText(warning);
    if (!warning.isEmpty())
        ShowInfo(warning);
}

void TfMain::StartFailed(const QString& cause, bool copyOpen)
{
    // One box: the old notice about an open copy only when a copy holds the register, the cause
    // with the file named, and the notice that the program cannot work as it should.
    QStringList parts;
    if (copyOpen)
        parts << kCopyOpenNotice;
    parts << cause;
    const QString warning = Param ? Param->SettingsWarning() : QString();
    if (!warning.isEmpty())
        parts << warning;
    parts << kStartNotice;
    ui->Memo1->setPlainText(cause + (warning.isEmpty() ? QString() : "\n" + warning));
    ShowInfo(parts.join("\n\n"));
}

bool TfMain::WaitForRegister(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (opening_ && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !opening_;
}

void TfMain::FinishOpening()
{
    if (!opening_)
        return;
    officeThread_->WaitIdle();
    std::unique_ptr<TDataBase> db;
    {
        std::lock_guard<std::mutex> lock(opening_->mutex);
        db = std::move(opening_->register_);
    }
    opening_.reset();
    if (db && Param && !Param->DataBase)
        Param->DataBase = db.release();
}

void TfMain::ManagerChanged()
{
    if (!Param)
        return;
    if (Worker) {
        delete Worker;
        Worker = new TWorker(Param->ManagerName, static_cast<qint16>(Param->ManagerNumber & 0xFFFFu));
        ui->Label1->setText("Менеджер: " + Worker->Name);
        ui->Label2->setText("Компания: " + Param->Company->name);
    }
}

void TfMain::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    FinishOpening();
    delete Worker;
    Worker = nullptr;
    delete Param;  // saves and closes the register and ends its office
    Param = nullptr;
    // A private office for the papers ends too; the manager's own office keeps them open.
    office::EndDocumentsOffice();
    // Last: an office started from this thread would be ended with it.
    officeThread_.reset();
}

void TfMain::closeEvent(QCloseEvent* event)
{
    Guarded([this] { FormClose(); });
    event->accept();
}

bool TfMain::RegisterOpen() const
{
    if (Param && Param->DataBase)
        return true;
    if (opening_) {
        ShowInfo("База данных ещё открывается. Подождите несколько секунд и повторите.");
        return false;
    }
    ShowInfo("База данных не открыта. Исправьте настройки программы и запустите её заново.");
    return false;
}

void TfMain::addCompanyClick()
{
    if (!RegisterOpen())
        return;
    if (!fAddCompany)
        fAddCompany = new TfAddCompany(this);
    fAddCompany->OpenForBuyer();
}

void TfMain::Button2Click()
{
    if (!RegisterOpen())
        return;
    if (!fCreateOrder)
        fCreateOrder = new TfCreateOrder(this);
    ShowModal(*fCreateOrder);
}

void TfMain::Button3Click()
{
    if (!fEditParam) {
        fEditParam = new TfEditParam(this);
        connect(fEditParam, &TfEditParam::managerChanged, this, [this] { Guarded([this] { ManagerChanged(); }); });
    }
    ShowModal(*fEditParam);
}
