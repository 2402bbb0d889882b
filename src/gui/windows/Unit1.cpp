#include "windows/Unit1.h"

#include "orders/OrderDraft.h"
#include "orders/Vat.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/uCompany.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "session/uWorker.h"
#include "windows/ErrorBoundary.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uAddCompany.h"
#include "windows/uCreateOrder.h"
#include "windows/uEditParam.h"
#include "windows/uDebts.h"
#include "windows/uOrders.h"
#include "windows/uProducts.h"
#include "windows/uSales.h"
#include "windows/uBuyers.h"
#include "windows/uError.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {
const QString kStartNotice = QStringLiteral("Настройки программы не ицилизированны. Правильная работа программы не возможна");
}  // namespace

TfMain::TfMain(TSession& Session, QWidget* parent) : QWidget(parent), session_(Session), ui(new Ui::TfMain)
{
    ui->setupUi(this);
    SetupFixedWindow(this, QSize(471, 316));
    // The memo is flat and takes the colour of the buttons.
    QPalette memo = ui->Memo1->palette();
    memo.setColor(QPalette::Base, memo.color(QPalette::Button));
    ui->Memo1->setPalette(memo);

    ConnectGuarded(ui->addCompany, this, &TfMain::addCompanyClick);
    ConnectGuarded(ui->Button2, this, &TfMain::Button2Click);
    ConnectGuarded(ui->bOrders, this, &TfMain::OrdersClick);
    ConnectGuarded(ui->Button3, this, &TfMain::Button3Click);
    ConnectGuarded(ui->bProducts, this, &TfMain::ProductsClick);
    ConnectGuarded(ui->bSales, this, &TfMain::SalesClick);
    ConnectGuarded(ui->bBuyers, this, &TfMain::BuyersClick);
    ConnectGuarded(ui->bDebts, this, &TfMain::DebtsClick);

    Guarded([&] { FormCreate(); });
}

TfMain::~TfMain()
{
    // Ended without a close (the application quit): the register must still be stored.
    Guarded([this] { FormClose(); });
}

void TfMain::FormCreate()
{
    // Starting the office and opening the workbook takes seconds: the window is up meanwhile.
    ui->Memo1->setPlainText("Открываю базу данных…");
    session_.SetRegisterEvents(
        this,
        [this](const QString& text) {
            // Said once per failure, and once when it has passed: the memo keeps it in view.
            ui->Memo1->appendPlainText(text);
            ShowInfo(text);
        },
        [](const QString& question) { return AskYesNo(question, TAnswer::Yes) == TAnswer::Yes; },
        [this](const QString& text) { ui->Memo1->setPlainText(text); });
    session_.SetMemo([this](const QString& text) { ui->Memo1->appendPlainText(text); });
    session_.OpenSellerSettings = [this] { Button3Click(); };
    OpenRegister();
}

void TfMain::OpenRegister()
{
    try {
        session_.BeginLoad(this, [this](const QString& error, bool copyOpen) {
            Guarded([&] { RegisterOpened(error, copyOpen); });
        });
    } catch (const AppError& e) {
        StartFailed(e.text(), false);
    }
}

bool TfMain::RegisterDamaged(const QString& cause)
{
    // Nothing was written to the damaged file: the manager chooses what happens to it.
    if (session_.GoodCopyKept()) {
        const TAnswer answer =
            AskYesNoCancel(cause + "\n\nВосстановить исправную копию и открыть её? «Да» — восстановить копию, «Нет» — "
                                   "открыть повреждённую базу только для чтения, «Отмена» — не открывать базу.");
        if (answer == TAnswer::Yes) {
            const QString damaged = session_.RestoreRegister();
            // In the memo once the register is open, with the start's other notes.
            session_.StartNotes << QString("База данных восстановлена из исправной копии; повреждённый файл сохранён "
                                           "как «%1».")
                                       .arg(damaged);
            ui->Memo1->setPlainText("Открываю базу данных…");
            OpenRegister();
            return true;
        }
        if (answer == TAnswer::Cancel)
            return false;
    } else if (AskYesNo(cause + "\n\nОткрыть базу только для чтения?", TAnswer::No) != TAnswer::Yes) {
        return false;
    }
    session_.OpenReadOnly();
    ui->Memo1->setPlainText("База данных открывается только для чтения…");
    OpenRegister();
    return true;
}

void TfMain::RegisterOpened(const QString& error, bool copyOpen)
{
    if (!error.isEmpty()) {
        if (session_.RegisterDamaged() && !session_.ReadOnly() && RegisterDamaged(error))
            return;
        StartFailed(error, copyOpen);
        return;
    }
    ui->Label1->setText("Менеджер: " + session_.Manager()->Name);
    ui->Label2->setText("Компания: " + session_.Settings().Company->name);
    const QString warning = session_.Settings().SettingsWarning();
    ui->Memo1->setPlainText(warning);
    for (const QString& note : session_.StartNotes)
        ui->Memo1->appendPlainText(note);
    if (session_.ReadOnly())
        ui->Memo1->appendPlainText("База данных открыта только для чтения: её файл повреждён, изменения не вносятся.");
    if (const QString why = session_.Settings().SellerNotReady(); !why.isEmpty())
        ui->Memo1->appendPlainText(QString("Реквизиты продавца — ещё не ваши: %1. Счёт и договор выйдут образцом (с "
                                           "надписью «ОБРАЗЕЦ», без QR-кода), пока вы не введёте свои: «Настройки» → "
                                           "«Изменить данные о компании».")
                                       .arg(why));
    if (!warning.isEmpty())
        ShowInfo(warning);
    // After the opening's own boxes, and outside the opening's callback.
    QTimer::singleShot(0, this, [this] { Guarded([this] { OfferOrderDraft(); }); });
}

void TfMain::OfferOrderDraft()
{
    const QString path = order_draft::PathIn(session_.Settings().ProgramFolder);
    const std::optional<TOrder> draft = order_draft::Read(path);
    if (!draft || closed_ || session_.ReadOnly())
        return;
    const QString buyer = draft->BuyerName.isEmpty() ? QString("покупатель не выбран")
                                                      : QString("покупатель «%1»").arg(draft->BuyerName);
    const QString question =
        QString("При прошлом выходе из программы заказ не был сохранён (%1, строк: %2, сумма %3). Открыть его? "
                "«Нет» — удалить черновик.")
            .arg(buyer, FormatWhole(draft->ProductCount()), VatToPayText(session_.Settings().Vat, draft->LineSums()));
    if (AskYesNo(question, TAnswer::Yes) != TAnswer::Yes) {
        order_draft::Remove(path);
        return;
    }
    OrderWindow().OpenDraft(*draft);
    ShowModal(OrderWindow());
}

void TfMain::StartFailed(const QString& cause, bool copyOpen)
{
    // One box: the cause with the file named, and the notice that the program cannot work as it
    // should. Beside another copy that holds the register nothing is wrong with the settings or
    // this copy: the cause alone, who holds it.
    QStringList parts{cause};
    const QString warning = session_.Settings().SettingsWarning();
    if (!warning.isEmpty())
        parts << warning;
    if (!copyOpen)
        parts << kStartNotice;
    ui->Memo1->setPlainText(cause + (warning.isEmpty() ? QString() : "\n" + warning));
    startFailure_ = cause;
    // Another copy works with the register: this one has nothing to offer but the settings.
    if (copyOpen)
        for (QWidget* button : {static_cast<QWidget*>(ui->addCompany), static_cast<QWidget*>(ui->Button2),
                                static_cast<QWidget*>(ui->bOrders), static_cast<QWidget*>(ui->bBuyers)})
            button->setEnabled(false);
    ShowInfo(parts.join("\n\n"));
}

bool TfMain::RegisterOpening() const { return session_.RegisterOpening(); }

bool TfMain::WaitForRegister(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (session_.RegisterOpening() && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !session_.RegisterOpening();
}

void TfMain::ManagerChanged()
{
    session_.ManagerChanged();
    if (TWorker* manager = session_.Manager()) {
        ui->Label1->setText("Менеджер: " + manager->Name);
        ui->Label2->setText("Компания: " + session_.Settings().Company->name);
    }
}

void TfMain::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // Stores and closes the register and ends the offices of the run.
    try {
        session_.End();
    } catch (const AppError& e) {
        // The store of the register failed: the old notice, with the reason. At the end of the
        // manager's session nobody is there to answer a box, and the program must end: the
        // journal keeps every action, and the reason goes to the session's log.
        if (!sessionEnding_) {
            ShowInfo(e.text());
        } else {
            ui->Memo1->appendPlainText(e.text());
            std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
        }
    }
}

void TfMain::EndSession()
{
    sessionEnding_ = true;
    close();
}

void TfMain::closeEvent(QCloseEvent* event)
{
    // Settings edited and not saved are asked about before the program ends (a logout while the
    // settings dialog is open).
    bool resolved = true;
    if (settingsDialog_ && !closed_)
        Guarded([&] { resolved = settingsDialog_->ResolveUnsaved(); });
    if (!resolved) {
        event->ignore();
        return;
    }
    // An order being edited is saved, or kept for the next start, while the register is open.
    if (sessionEnding_ && orderWindow_)
        Guarded([this] { orderWindow_->EndSession(); });
    // The window goes at once; storing the register and ending the offices follow.
    hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Guarded([this] { FormClose(); });
    event->accept();
}

bool TfMain::RegisterOpen()
{
    if (session_.Register())
        return true;
    if (session_.RegisterOpening()) {
        ShowInfo("База данных ещё открывается. Подождите несколько секунд и повторите.");
        return false;
    }
    // A server out of reach at the start is tried again at the next action: once it is back,
    // the manager works on without starting the program again.
    if (session_.Settings().RegisterOnServer()) {
        try {
            session_.Load();
        } catch (const AppError& e) {
            ShowInfo(e.text());
            return false;
        }
        RegisterOpened(QString(), false);
        return true;
    }
    // The cause the start found, not a guess: a register held by another copy is no fault of the
    // settings.
    ShowInfo(startFailure_.isEmpty()
                 ? QStringLiteral("База данных не открыта. Исправьте настройки программы и запустите её заново.")
                 : "База данных не открыта. " + startFailure_);
    return false;
}

TfAddCompany& TfMain::CompanyDialog()
{
    if (!companyDialog_)
        companyDialog_ = new TfAddCompany(session_, this);
    return *companyDialog_;
}

void TfMain::addCompanyClick()
{
    if (!RegisterOpen())
        return;
    CompanyDialog().OpenForBuyer();
}

TfCreateOrder& TfMain::OrderWindow()
{
    if (!orderWindow_)
        orderWindow_ = new TfCreateOrder(session_, [this]() -> TfAddCompany& { return CompanyDialog(); }, this);
    return *orderWindow_;
}

void TfMain::Button2Click()
{
    if (!RegisterOpen())
        return;
    ShowModal(OrderWindow());
}

void TfMain::OrdersClick()
{
    if (!RegisterOpen())
        return;
    if (!ordersWindow_)
        ordersWindow_ = new TfOrders(session_, [this]() -> TfAddCompany& { return CompanyDialog(); }, this);
    // Read before it shows: a register that cannot be read is said, and no empty list opens.
    ordersWindow_->Refresh();
    ShowModal(*ordersWindow_);
    // One order window: the saved order opens in it once the list has closed.
    if (std::unique_ptr<TOrder> order = ordersWindow_->TakeChosen()) {
        OrderWindow().OpenSaved(*order);
        ShowModal(OrderWindow());
    }
}

void TfMain::DebtsClick()
{
    if (!RegisterOpen())
        return;
    if (!debtsWindow_)
        debtsWindow_ = new TfDebts(session_, this);
    debtsWindow_->Refresh();
    ShowModal(*debtsWindow_);
}

void TfMain::ProductsClick()
{
    if (!RegisterOpen())
        return;
    if (!productsWindow_)
        productsWindow_ = new TfProducts(session_, this);
    productsWindow_->Refresh();
    ShowModal(*productsWindow_);
}

void TfMain::SalesClick()
{
    if (!RegisterOpen())
        return;
    if (!salesWindow_)
        salesWindow_ = new TfSales(session_, this);
    salesWindow_->Refresh();
    ShowModal(*salesWindow_);
}

void TfMain::BuyersClick()
{
    if (!RegisterOpen())
        return;
    if (!buyersWindow_)
        buyersWindow_ = new TfBuyers(session_, [this]() -> TfAddCompany& { return CompanyDialog(); }, this);
    buyersWindow_->Refresh();
    ShowModal(*buyersWindow_);
}

void TfMain::Button3Click()
{
    if (!settingsDialog_) {
        settingsDialog_ = new TfEditParam(session_, [this]() -> TfAddCompany& { return CompanyDialog(); }, this);
        connect(settingsDialog_, &TfEditParam::managerChanged, this, [this] { Guarded([this] { ManagerChanged(); }); });
    }
    ShowModal(*settingsDialog_);
}
