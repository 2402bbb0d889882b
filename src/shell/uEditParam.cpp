/*
 * Edits the manager's name and number held in Param. Each showing fills the fields from Param;
 * saving takes them back, writes the settings and emits managerChanged, on which the main window
 * rebuilds its Worker. Param must therefore hold the new values before the signal goes out.
 */
#include "shell/uEditParam.h"

#include "platform/Formats.h"
#include "register/uAddCompany.h"
#include "platform/IniFile.h"
#include "shell/ErrorBoundary.h"
#include "shell/FieldFocus.h"
#include "shell/Unit1.h"
#include "shell/WindowStyle.h"
#include "shell/uError.h"
#include "shell/uParam.h"
#include "ui_uEditParam.h"

TfEditParam* fEditParam = nullptr;

TfEditParam::TfEditParam(QWidget* parent) : QDialog(parent), ui(new Ui::TfEditParam)
{
    ui->setupUi(this);
    SetupFixedWindow(this, QSize(539, 144));
    ConnectGuarded(ui->Button1, this, &TfEditParam::Button1Click);
    ConnectGuarded(ui->Button2, this, &TfEditParam::Button2Click);
    ConnectGuarded(ui->Button3, this, &TfEditParam::Button3Click);
    ConnectGuarded(ui->Button7, this, &TfEditParam::Button7Click);
}

TfEditParam::~TfEditParam() { delete ui; }

void TfEditParam::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    // Refilled on every showing, so text left in the fields by an earlier cancel does not come
    // back.
    Guarded([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TfEditParam::FormShow() { FillFields(); }

void TfEditParam::FillFields()
{
    ui->edit1->setText(Param->ManagerName);
    ui->Edit2->setText(FormatWhole(Param->ManagerNumber));
}

bool TfEditParam::ApplyFields()
{
    Param->ManagerName = ui->edit1->text();
    // The number begins every order code from its low 16 bits read as a signed value: only
    // 0..32767 come out as typed.
    qint32 number = 0;
    // For example, 40000 would turn into -25536 in 16 signed bits, so it is refused here.
    if (!ParseWhole(ui->Edit2->text(), number) || number < 0 || number > 32767) {
        ShowInfo("Не правильные вводимые данные");
        FocusField(ui->Edit2);
        return false;
    }
    Param->ManagerNumber = static_cast<quint32>(number);
    return true;
}

void TfEditParam::Button1Click()
{
    // A refused number ends the click here: nothing is written and no signal is sent.
    if (!ApplyFields())
        return;
    Param->Save();
    emit managerChanged();
}

void TfEditParam::Button2Click() { reject(); }

void TfEditParam::Button3Click()
{
    const QString question = "Сбросить все настройки по умолчанию?\nТекущие настройки будут сохранены в файлах "
                             "options.ini.bak и company.ini.bak.";
    if (AskYesNo(question, TAnswer::No) != TAnswer::Yes)
        return;
    // The backup comes first: after the reset the old settings would be gone, and an exception
    // here leaves the reset undone.
    Param->BackUpSettings();
    Param->ResetToDefaults();
    // What is now in force, so that "Сохранить" right after does not write the old values back.
    Param->ManagerName = Param->Options->ReadString("manager", "name", Param->ManagerName);
    // A missing number reads as 1, while a missing name above keeps the current one.
    Param->ManagerNumber = static_cast<quint32>(Param->Options->ReadInteger("manager", "number", 1));
    FillFields();
    emit managerChanged();
}

void TfEditParam::Button7Click()
{
    // The main window uses this same dialog, so whichever needs it first makes it, with the main
    // window as parent.
    if (!fAddCompany)
        fAddCompany = new TfAddCompany(fMain);
    fAddCompany->OpenForSeller("Изменить данные о своей компании");
}
