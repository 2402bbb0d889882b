#include "windows/uEditParam.h"

#include "platform/Formats.h"
#include "windows/uAddCompany.h"
#include "windows/ErrorBoundary.h"
#include "windows/FieldFocus.h"
#include "session/Session.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"
#include "session/uParam.h"
#include "ui_uEditParam.h"

#include <QCloseEvent>

TfEditParam::TfEditParam(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent)
    : QDialog(parent), param_(Session.Settings()), companyDialog_(std::move(CompanyDialog)), ui(new Ui::TfEditParam)
{
    ui->setupUi(this);
    SetupFixedWindow(this, QSize(539, 144));
    ConnectGuarded(ui->Button1, this, &TfEditParam::Button1Click);
    ConnectGuarded(ui->Button2, this, &TfEditParam::Button2Click);
    ConnectGuarded(ui->Button3, this, &TfEditParam::Button3Click);
    ConnectGuarded(ui->Button7, this, &TfEditParam::Button7Click);
}

TfEditParam::~TfEditParam() = default;

void TfEditParam::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    Guarded([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TfEditParam::FormShow() { FillFields(); }

void TfEditParam::FillFields()
{
    ui->edit1->setText(param_.ManagerName);
    ui->Edit2->setText(FormatWhole(param_.ManagerNumber));
    ui->LabelSaved->clear();
}

bool TfEditParam::Unsaved() const
{
    return param_.SellerChanged() || ui->edit1->text() != param_.ManagerName ||
           ui->Edit2->text() != FormatWhole(param_.ManagerNumber);
}

bool TfEditParam::ApplyFields()
{
    param_.ManagerName = ui->edit1->text();
    // The number begins every order code from its low 16 bits read as a signed value: only
    // 0..32767 come out as typed.
    qint32 number = 0;
    if (!ParseWhole(ui->Edit2->text(), number) || number < 0 || number > 32767) {
        ShowInfo("Не правильные вводимые данные");
        FocusField(ui->Edit2);
        return false;
    }
    param_.ManagerNumber = static_cast<quint32>(number);
    return true;
}

bool TfEditParam::SaveFields()
{
    if (!ApplyFields())
        return false;
    param_.Save();
    emit managerChanged();
    ui->LabelSaved->setText("Настройки сохранены");
    return true;
}

void TfEditParam::Button1Click() { SaveFields(); }

void TfEditParam::Button2Click() { reject(); }

bool TfEditParam::ResolveUnsaved()
{
    if (!Unsaved())
        return true;
    switch (AskYesNoCancel("Сохранить изменения?")) {
    case TAnswer::Yes:
        return SaveFields();
    case TAnswer::No:
        // What the papers of this run carry is what the next run reads.
        param_.DropUnsavedChanges();
        FillFields();
        emit managerChanged();
        return true;
    case TAnswer::Cancel:
        break;
    }
    return false;
}

void TfEditParam::reject()
{
    bool close = true;
    Guarded([&] { close = ResolveUnsaved(); });
    if (close)
        QDialog::reject();
}

void TfEditParam::closeEvent(QCloseEvent* event)
{
    // The close box goes the way of "Отмена".
    event->ignore();
    reject();
}

void TfEditParam::Button3Click()
{
    const QString question = "Сбросить все настройки по умолчанию?\nТекущие настройки будут сохранены в файлах "
                             "options.ini.bak и company.ini.bak.";
    if (AskYesNo(question, TAnswer::No) != TAnswer::Yes)
        return;
    param_.BackUpSettings();
    param_.ResetToDefaults();
    // What is now in force, so that "Сохранить" right after does not write the old values back.
    param_.ManagerName = TParam::DefaultManagerName;
    param_.ManagerNumber = TParam::DefaultManagerNumber;
    FillFields();
    emit managerChanged();
}

void TfEditParam::Button7Click()
{
    // "Применить" is in force at once (the main window shows the name); "Сохранить" keeps it.
    if (companyDialog_().OpenForSeller("Изменить данные о своей компании") == QDialog::Accepted) {
        ui->LabelSaved->clear();
        emit managerChanged();
    }
}
