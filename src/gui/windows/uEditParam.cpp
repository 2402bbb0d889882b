/*
 * Lets the manager view and change the program's settings: name and number, the register's place,
 * VAT, the accountant, and the lists of positions and units. Each showing copies param_ into the
 * widgets through FillFields, and SaveFields carries them back and saves. No flag marks an edit:
 * Unsaved finds changes by comparing the widgets with param_, so whatever alters param_ directly
 * must refill the fields afterwards. Cancel and the close box both pass through reject, which asks
 * about unsaved changes first. The managerChanged signal tells the rest of the program that
 * settings in force may have changed.
 */
#include "windows/uEditParam.h"

#include "platform/AppError.h"
#include "register/Register.h"
#include "session/ListItemUse.h"
#include "session/Session.h"

#include "platform/Formats.h"
#include "windows/uAddCompany.h"
#include "windows/ErrorBoundary.h"
#include "windows/FieldFocus.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"
#include "session/uParam.h"
#include "ui_uEditParam.h"

#include "session/RegisterCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

TfEditParam::TfEditParam(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent)
    : QDialog(parent), session_(Session), param_(Session.Settings()), companyDialog_(std::move(CompanyDialog)), ui(new Ui::TfEditParam)
{
    ui->setupUi(this);
    // Index 0 stands for no VAT and carries no data; the rates follow from index 1, each with its
    // number as item data. FillVat and ShownVat both rely on this order.
    ui->VatRate->addItem("без НДС");
    for (int rate : TVatSettings::Rates())
        ui->VatRate->addItem(QString("%1 %").arg(rate), rate);
    // "Included" has a meaning only with a rate, the basis only without one, so exactly one of the
    // two boxes is open for input.
    connect(ui->VatRate, &QComboBox::currentIndexChanged, this, [this](int index) {
        ui->VatIncluded->setEnabled(index > 0);
        ui->VatBasis->setEnabled(index == 0);
    });
    // Positions and units added with "+" by mistake can go again, when nothing uses them.
    connect(ui->bRemovePosition, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveListItemClick(true); }); });
    connect(ui->bRemoveMeasure, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveListItemClick(false); }); });
    // As large as its boxes need; the check's answer makes it taller.
    SayChecked(QString());
    SetupResizableWindow(this, QSize(540, 0));
    // The signal comes both when this button is switched on and when it is switched off, so one
    // connection serves both choices. The last check's answer spoke of the other place and is
    // cleared.
    connect(ui->OnWorkbook, &QRadioButton::toggled, this, [this](bool on) {
        ui->WorkbookPath->setEnabled(on);
        ui->Connection->setEnabled(!on);
        SayChecked(QString());
    });
    ConnectGuarded(ui->ChooseWorkbook, this, &TfEditParam::ChooseWorkbookClick);
    ConnectGuarded(ui->CheckRegister, this, &TfEditParam::CheckRegisterClick);
    ConnectGuarded(ui->Button1, this, &TfEditParam::Button1Click);
    ConnectGuarded(ui->Button2, this, &TfEditParam::Button2Click);
    ConnectGuarded(ui->Button3, this, &TfEditParam::Button3Click);
    ConnectGuarded(ui->Button7, this, &TfEditParam::Button7Click);
}

TfEditParam::~TfEditParam() = default;

void TfEditParam::FillLists()
{
    ui->positions->clear();
    ui->positions->addItems(param_.Positions());
    ui->measures->clear();
    ui->measures->addItems(param_.Measures());
}

// Takes the item chosen in one of the two lists out of the settings, but only after the register
// shows that it is not in use and the manager agrees. Errors raised here end in the Guarded call
// that the constructor wraps around it.
void TfEditParam::RemoveListItemClick(bool Position)
{
    QComboBox* list = Position ? ui->positions : ui->measures;
    const QString item = list->currentText();
    if (list->currentIndex() < 0)
        return;
    // Without an open register the item's use cannot be looked up, so the removal is refused
    // rather than risked.
    if (!session_.Register())
        throw AppError("База данных не открыта: не проверить, что этим никто не пользуется.");
    // A position may also be held in the seller's own details, so the company is searched along
    // with the register; a unit is looked for in the register alone. The answer is the text to
    // show, empty when the item is free.
    const QString inUse = Position ? PositionInUse(*session_.Register(), *param_.Company, item)
                                   : MeasureInUse(*session_.Register(), item);
    if (!inUse.isEmpty()) {
        ShowInfo(inUse);
        return;
    }
    if (AskYesNo(QString("Удалить «%1» из списка %2?").arg(item, Position ? "должностей" : "единиц измерения"),
                 TAnswer::No) != TAnswer::Yes)
        return;
    param_.RemoveListItem(Position ? TParam::PositionsSection() : TParam::MeasuresSection(), item);
    FillLists();
}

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
    FillRegisterPlace();
    FillVat();
    FillLists();
}

void TfEditParam::FillVat()
{
    const TVatSettings& vat = param_.Vat;
    // For a rate that the list does not offer, findData gives -1, which max turns into 0, the
    // entry without VAT.
    ui->VatRate->setCurrentIndex(vat.Rate ? std::max(0, ui->VatRate->findData(*vat.Rate)) : 0);
    ui->VatIncluded->setChecked(vat.Included);
    ui->VatBasis->setText(vat.Basis);
    ui->Accountant->setText(param_.Accountant);
    // Set here as well as in the signal's handler, because setCurrentIndex emits nothing when the
    // index stays the same.
    ui->VatIncluded->setEnabled(vat.Rate.has_value());
    ui->VatBasis->setEnabled(!vat.Rate.has_value());
}

TVatSettings TfEditParam::ShownVat() const
{
    TVatSettings vat;
    if (ui->VatRate->currentIndex() > 0)
        vat.Rate = ui->VatRate->currentData().toInt();
    vat.Included = ui->VatIncluded->isChecked();
    vat.Basis = ui->VatBasis->text().trimmed();
    return vat;
}

// The accountant counts as part of VAT here, since SaveFields writes both under this one
// condition.
bool TfEditParam::VatChanged() const
{
    const TVatSettings shown = ShownVat(), kept = param_.Vat;
    return shown.Rate != kept.Rate || shown.Included != kept.Included || shown.Basis != kept.Basis ||
           ui->Accountant->text().trimmed() != param_.Accountant;
}

void TfEditParam::FillRegisterPlace()
{
    ui->WorkbookPath->setText(param_.RegisterPath());
    ui->Connection->setText(param_.RegisterConnection);
    (param_.RegisterOnServer() ? ui->OnServer : ui->OnWorkbook)->setChecked(true);
    // Choosing a radio button that is already on emits no toggled signal, so the two boxes are set
    // by hand.
    ui->WorkbookPath->setEnabled(!param_.RegisterOnServer());
    ui->Connection->setEnabled(param_.RegisterOnServer());
    SayChecked(QString());
}

bool TfEditParam::RegisterPlaceChanged() const
{
    if (ui->OnServer->isChecked())
        return ui->Connection->text().trimmed() != param_.RegisterConnection;
    // Going from the server back to a workbook is a change even when the path is the one already
    // kept.
    return param_.RegisterOnServer() || ui->WorkbookPath->text().trimmed() != param_.RegisterPath();
}

// The seller's details have no fields here, so param_ itself is asked about them. The number is
// compared as text: with 7 kept, "07" counts as a change.
bool TfEditParam::Unsaved() const
{
    return param_.SellerChanged() || ui->edit1->text() != param_.ManagerName ||
           ui->Edit2->text() != FormatWhole(param_.ManagerNumber) || RegisterPlaceChanged() || VatChanged();
}

void TfEditParam::ChooseWorkbookClick()
{
    const QString chosen = QFileDialog::getOpenFileName(this, "Файл базы данных", ui->WorkbookPath->text(),
                                                        "Книги (*.xls *.xlsx *.ods);;Все файлы (*)");
    if (!chosen.isEmpty()) {
        ui->WorkbookPath->setText(chosen);
        SayChecked(QString());
    }
}

void TfEditParam::CheckRegisterClick()
{
    ui->RegisterChecked->setText("Проверяю…");
    // The check holds up the event loop, so without an immediate repaint the "checking" text would
    // not appear before the answer replaced it.
    ui->RegisterChecked->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString said = ui->OnServer->isChecked() ? CheckServerRegister(ui->Connection->text())
                                                : CheckWorkbookRegister(ui->WorkbookPath->text().trimmed());
    QApplication::restoreOverrideCursor();
    SayChecked(said);
}

void TfEditParam::SayChecked(const QString& Text)
{
    QLabel* said = ui->RegisterChecked;
    said->setText(Text);
    // Room for the usual answer from the start; a longer one makes the dialog taller (a
    // word-wrapped text does not by itself).
    const int usual = said->fontMetrics().lineSpacing() * 6;
    // With a line spacing of 16 pixels the label keeps at least 96; an answer needing 160 raises
    // that to 160. A shorter text later lowers the label's minimum again, but the dialog is not
    // made smaller.
    said->setMinimumHeight(std::max(usual, said->heightForWidth(said->width())));
    if (minimumSizeHint().height() > height()) {
        setMinimumSize(minimumSizeHint());
        resize(width(), minimumSizeHint().height());
    }
}

bool TfEditParam::ApplyFields()
{
    param_.ManagerName = ui->edit1->text();
    // The number begins every order code from its low 16 bits read as a signed value: only
    // 0..32767 come out as typed.
    qint32 number = 0;
    // 40000, for one, would come back as 40000 - 65536 = -25536. On refusal ManagerNumber keeps
    // its old value.
    if (!ParseWhole(ui->Edit2->text(), number) || number < 0 || number > 32767) {
        ShowInfo("Не правильные вводимые данные: номер менеджера — целое число от 0 до 32 767.");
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
    // Taken before saving, as the comparison with param_ may come out differently once the new
    // place is stored; the message at the end still needs it.
    const bool placeChanged = RegisterPlaceChanged();
    if (placeChanged) {
        // The place not chosen is passed as an empty string. This step can be refused, so it comes
        // before VAT and Save: a refusal leaves those undone and the dialog open.
        const QString refused = param_.SaveRegisterPlace(ui->OnServer->isChecked() ? QString() : ui->WorkbookPath->text(),
                                                         ui->OnServer->isChecked() ? ui->Connection->text() : QString());
        if (!refused.isEmpty()) {
            ShowInfo(refused);
            FocusField(ui->OnServer->isChecked() ? ui->Connection : ui->WorkbookPath);
            return false;
        }
    }
    if (VatChanged()) {
        param_.SaveVat(ShownVat());
        param_.SaveAccountant(ui->Accountant->text());
    }
    param_.Save();
    emit managerChanged();
    ui->LabelSaved->setText("Настройки сохранены");
    if (placeChanged)
        SayChecked("Другая база данных откроется при следующем запуске программы.");
    return true;
}

void TfEditParam::Button1Click() { SaveFields(); }

void TfEditParam::Button2Click() { reject(); }

// Tells whether the dialog may close. A save that is refused answers false like Cancel, so the
// manager can correct the field.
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
        FillFields();  // the register's place too: nothing of it was kept
        // Seller details applied but not saved were already in force, so listeners must hear that
        // they were dropped.
        emit managerChanged();
        return true;
    case TAnswer::Cancel:
        break;
    }
    return false;
}

void TfEditParam::reject()
{
    // Starts as true so that an error caught by Guarded does not trap the manager in the dialog.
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
    // The copies must be made first, while the old settings are still there to copy.
    param_.BackUpSettings();
    param_.ResetToDefaults();
    // What is now in force, so that "Сохранить" right after does not write the old values back.
    param_.ManagerName = TParam::DefaultManagerName;
    param_.ManagerNumber = TParam::DefaultManagerNumber;
    // Refilled last, from the defaults now in param_; fields left with the old values would count
    // as unsaved changes.
    FillFields();
    emit managerChanged();
}

void TfEditParam::Button7Click()
{
    // "Применить" is in force at once (the main window shows the name); "Сохранить" keeps it.
    if (companyDialog_().OpenForSeller("Изменить данные о своей компании") == QDialog::Accepted) {
        // The applied details are not yet kept, so an earlier "saved" message would no longer be
        // true.
        ui->LabelSaved->clear();
        emit managerChanged();
    }
}
