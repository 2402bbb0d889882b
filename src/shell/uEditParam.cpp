#include "shell/uEditParam.h"

#include "platform/Formats.h"
#include "register/uAddCompany.h"
#include "shell/ErrorBoundary.h"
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
    // The field shows the number as stored, unsigned: take that range as well as negative ones.
    const QString text = ui->Edit2->text().trimmed();
    qint32 number = 0;
    bool ok = ParseWhole(text, number);
    quint32 value = static_cast<quint32>(number);
    if (!ok)
        value = text.toUInt(&ok, 10);
    if (!ok) {
        ShowInfo("Не правильные вводимые данные");
        return false;
    }
    Param->ManagerNumber = value;
    return true;
}

void TfEditParam::Button1Click()
{
    if (ApplyFields())
        Param->Save();
}

void TfEditParam::Button2Click() { reject(); }

void TfEditParam::Button3Click()
{
    if (AskYesNo("Сбросить все настройки по умолчанию?") == TAnswer::Yes)
        Param->ResetToDefaults();
}

void TfEditParam::Button7Click()
{
    if (!fAddCompany)
        fAddCompany = new TfAddCompany(fMain);
    fAddCompany->OpenForSeller("Изменить данные о своей компании");
}
