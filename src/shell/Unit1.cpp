#include "shell/Unit1.h"

#include "office/DocumentsOffice.h"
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

TfMain* fMain = nullptr;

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
    if (Param->Load()) {
        Worker = new TWorker(Param->ManagerName, static_cast<qint16>(Param->ManagerNumber & 0xFFFFu));
        ui->Label1->setText("Менеджер: " + Worker->Name);
        ui->Label2->setText("Компания: " + Param->Company->name);
        Param->DataBase->SetVisible(false);
    } else {
        ShowInfo("Настройки программы не ицилизированны. Правильная работа программы не возможна");
    }
}

void TfMain::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    delete Worker;
    Worker = nullptr;
    delete Param;  // saves and closes the register and ends its office
    Param = nullptr;
    // A private office for the papers ends too; the manager's own office keeps them open.
    office::EndDocumentsOffice();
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
    if (!fEditParam)
        fEditParam = new TfEditParam(this);
    ShowModal(*fEditParam);
}
