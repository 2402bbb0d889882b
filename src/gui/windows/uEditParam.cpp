#include "windows/uEditParam.h"

#include "platform/AppError.h"
#include "register/Register.h"
#include "session/ListItemUse.h"
#include "session/Session.h"

#include "platform/Formats.h"
#include "windows/uAddCompany.h"
#include "windows/ErrorBoundary.h"
#include "windows/FieldFocus.h"
#include "session/Session.h"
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
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TfEditParam::TfEditParam(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent)
    : QDialog(parent), session_(Session), param_(Session.Settings()), companyDialog_(std::move(CompanyDialog)), ui(new Ui::TfEditParam)
{
    ui->setupUi(this);
    // The register's place, under the dialog's own fields.
    auto* place = new QGroupBox("База данных", this);
    place->setObjectName("RegisterPlace");
    place->setGeometry(8, 144, 523, 196);
    auto* grid = new QGridLayout(place);
    onWorkbook_ = new QRadioButton("Книга:", place);
    onWorkbook_->setObjectName("OnWorkbook");
    onServer_ = new QRadioButton("Сервер:", place);
    onServer_->setObjectName("OnServer");
    workbook_ = new QLineEdit(place);
    workbook_->setObjectName("WorkbookPath");
    connection_ = new QLineEdit(place);
    connection_->setObjectName("Connection");
    connection_->setPlaceholderText("host=… dbname=… user=…  (пароль — в ~/.pgpass)");
    auto* choose = new QPushButton("Выбрать…", place);
    choose->setObjectName("ChooseWorkbook");
    auto* check = new QPushButton("Проверить соединение", place);
    check->setObjectName("CheckRegister");
    checked_ = new QLabel(place);
    checked_->setObjectName("RegisterChecked");
    checked_->setWordWrap(true);
    checked_->setMinimumWidth(480);
    checked_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(onWorkbook_, 0, 0);
    grid->addWidget(workbook_, 0, 1);
    grid->addWidget(choose, 0, 2);
    grid->addWidget(onServer_, 1, 0);
    grid->addWidget(connection_, 1, 1, 1, 2);
    grid->addWidget(check, 2, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(checked_, 3, 0, 1, 3, Qt::AlignTop);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    // The seller's VAT, under the register's box.
    auto* vat = new QGroupBox("НДС и подписи в счёте", this);
    vat->setObjectName("VatBox");
    vat->setGeometry(8, 346, 523, 114);
    auto* vatGrid = new QGridLayout(vat);
    vatRate_ = new QComboBox(vat);
    vatRate_->setObjectName("VatRate");
    vatRate_->addItem("без НДС");
    for (int rate : TVatSettings::Rates())
        vatRate_->addItem(QString("%1 %").arg(rate), rate);
    vatIncluded_ = new QCheckBox("Цены включают НДС", vat);
    vatIncluded_->setObjectName("VatIncluded");
    vatBasis_ = new QLineEdit(vat);
    vatBasis_->setObjectName("VatBasis");
    vatBasis_->setPlaceholderText("НДС не облагается в связи с применением упрощённой системы налогообложения");
    vatGrid->addWidget(new QLabel("Ставка:", vat), 0, 0);
    vatGrid->addWidget(vatRate_, 0, 1);
    vatGrid->addWidget(vatIncluded_, 0, 2);
    vatGrid->addWidget(new QLabel("Без НДС:", vat), 1, 0);
    vatGrid->addWidget(vatBasis_, 1, 1, 1, 2);
    accountant_ = new QLineEdit(vat);
    accountant_->setObjectName("Accountant");
    accountant_->setPlaceholderText("не указан: в счёте нет подписи бухгалтера");
    vatGrid->addWidget(new QLabel("Бухгалтер:", vat), 2, 0);
    vatGrid->addWidget(accountant_, 2, 1, 1, 2);
    vatGrid->setColumnStretch(2, 1);
    connect(vatRate_, &QComboBox::currentIndexChanged, this, [this](int index) {
        vatIncluded_->setEnabled(index > 0);
        vatBasis_->setEnabled(index == 0);
    });
    // Positions and units added with "+" by mistake can go again, when nothing uses them.
    auto* lists = new QGroupBox("Списки", this);
    lists->setObjectName("GroupLists");
    lists->setGeometry(8, 466, 523, 84);
    auto* listGrid = new QGridLayout(lists);
    positions_ = new QComboBox(lists);
    positions_->setObjectName("positions");
    measures_ = new QComboBox(lists);
    measures_->setObjectName("measures");
    auto* removePosition = new QPushButton("Удалить", lists);
    removePosition->setObjectName("bRemovePosition");
    removePosition->setAutoDefault(false);
    auto* removeMeasure = new QPushButton("Удалить", lists);
    removeMeasure->setObjectName("bRemoveMeasure");
    removeMeasure->setAutoDefault(false);
    listGrid->addWidget(new QLabel("Должности:", lists), 0, 0);
    listGrid->addWidget(positions_, 0, 1);
    listGrid->addWidget(removePosition, 0, 2);
    listGrid->addWidget(new QLabel("Единицы измерения:", lists), 1, 0);
    listGrid->addWidget(measures_, 1, 1);
    listGrid->addWidget(removeMeasure, 1, 2);
    listGrid->setColumnStretch(1, 1);
    connect(removePosition, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveListItemClick(true); }); });
    connect(removeMeasure, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveListItemClick(false); }); });
    SetupFixedWindow(this, QSize(539, 558));
    connect(onWorkbook_, &QRadioButton::toggled, this, [this](bool on) {
        workbook_->setEnabled(on);
        connection_->setEnabled(!on);
        checked_->clear();
    });
    ConnectGuarded(choose, this, &TfEditParam::ChooseWorkbookClick);
    ConnectGuarded(check, this, &TfEditParam::CheckRegisterClick);
    ConnectGuarded(ui->Button1, this, &TfEditParam::Button1Click);
    ConnectGuarded(ui->Button2, this, &TfEditParam::Button2Click);
    ConnectGuarded(ui->Button3, this, &TfEditParam::Button3Click);
    ConnectGuarded(ui->Button7, this, &TfEditParam::Button7Click);
}

TfEditParam::~TfEditParam() = default;

void TfEditParam::FillLists()
{
    positions_->clear();
    positions_->addItems(param_.Positions());
    measures_->clear();
    measures_->addItems(param_.Measures());
}

void TfEditParam::RemoveListItemClick(bool Position)
{
    QComboBox* list = Position ? positions_ : measures_;
    const QString item = list->currentText();
    if (list->currentIndex() < 0)
        return;
    if (!session_.Register())
        throw AppError("База данных не открыта: не проверить, что этим никто не пользуется.");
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
    vatRate_->setCurrentIndex(vat.Rate ? std::max(0, vatRate_->findData(*vat.Rate)) : 0);
    vatIncluded_->setChecked(vat.Included);
    vatBasis_->setText(vat.Basis);
    accountant_->setText(param_.Accountant);
    vatIncluded_->setEnabled(vat.Rate.has_value());
    vatBasis_->setEnabled(!vat.Rate.has_value());
}

TVatSettings TfEditParam::ShownVat() const
{
    TVatSettings vat;
    if (vatRate_->currentIndex() > 0)
        vat.Rate = vatRate_->currentData().toInt();
    vat.Included = vatIncluded_->isChecked();
    vat.Basis = vatBasis_->text().trimmed();
    return vat;
}

bool TfEditParam::VatChanged() const
{
    const TVatSettings shown = ShownVat(), kept = param_.Vat;
    return shown.Rate != kept.Rate || shown.Included != kept.Included || shown.Basis != kept.Basis ||
           accountant_->text().trimmed() != param_.Accountant;
}

void TfEditParam::FillRegisterPlace()
{
    workbook_->setText(param_.RegisterPath());
    connection_->setText(param_.RegisterConnection);
    (param_.RegisterOnServer() ? onServer_ : onWorkbook_)->setChecked(true);
    workbook_->setEnabled(!param_.RegisterOnServer());
    connection_->setEnabled(param_.RegisterOnServer());
    checked_->clear();
}

bool TfEditParam::RegisterPlaceChanged() const
{
    if (onServer_->isChecked())
        return connection_->text().trimmed() != param_.RegisterConnection;
    return param_.RegisterOnServer() || workbook_->text().trimmed() != param_.RegisterPath();
}

bool TfEditParam::Unsaved() const
{
    return param_.SellerChanged() || ui->edit1->text() != param_.ManagerName ||
           ui->Edit2->text() != FormatWhole(param_.ManagerNumber) || RegisterPlaceChanged() || VatChanged();
}

void TfEditParam::ChooseWorkbookClick()
{
    const QString chosen = QFileDialog::getOpenFileName(this, "Файл базы данных", workbook_->text(),
                                                        "Книги (*.xls *.xlsx *.ods);;Все файлы (*)");
    if (!chosen.isEmpty()) {
        workbook_->setText(chosen);
        checked_->clear();
    }
}

void TfEditParam::CheckRegisterClick()
{
    checked_->setText("Проверяю…");
    checked_->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString said = onServer_->isChecked() ? CheckServerRegister(connection_->text())
                                                : CheckWorkbookRegister(workbook_->text().trimmed());
    QApplication::restoreOverrideCursor();
    checked_->setText(said);
}

bool TfEditParam::ApplyFields()
{
    param_.ManagerName = ui->edit1->text();
    // The number begins every order code from its low 16 bits read as a signed value: only
    // 0..32767 come out as typed.
    qint32 number = 0;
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
    const bool placeChanged = RegisterPlaceChanged();
    if (placeChanged) {
        const QString refused = param_.SaveRegisterPlace(onServer_->isChecked() ? QString() : workbook_->text(),
                                                         onServer_->isChecked() ? connection_->text() : QString());
        if (!refused.isEmpty()) {
            ShowInfo(refused);
            FocusField(onServer_->isChecked() ? connection_ : workbook_);
            return false;
        }
    }
    if (VatChanged()) {
        param_.SaveVat(ShownVat());
        param_.SaveAccountant(accountant_->text());
    }
    param_.Save();
    emit managerChanged();
    ui->LabelSaved->setText("Настройки сохранены");
    if (placeChanged)
        checked_->setText("Другая база данных откроется при следующем запуске программы.");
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
        FillFields();  // the register's place too: nothing of it was kept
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
