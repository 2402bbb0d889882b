/*
 * Turns typed text into a checked order line, then adds it to the host's order or writes it over
 * the selected line. The opening call sets host and mode, fills the fields and loads the
 * catalogue; FormShow refills the units when the window is shown. Confirming goes through
 * TakeLine, and the order is touched only if that succeeds. A chosen suggestion fills the form
 * through TakeEntry, while ComparePrice decides when updating the catalogue's price can be ticked.
 */
#include "windows/uAddProduct.h"

#include "orders/OrderCatalogue.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "windows/CatalogueSuggestions.h"
#include "windows/ErrorBoundary.h"
#include "windows/FieldFocus.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/fAddMeasure.h"
#include "windows/uError.h"
#include "session/uParam.h"
#include "ui_uAddProduct.h"

#include <cmath>

namespace {
const QString kRequired = QStringLiteral(
    "Поля \"Товар\", \"Количество\", \"Цена\", \"Стоимость первого розжига\", \"Мощность\", должны быть заполнены");
const QString kInputError = QStringLiteral("Ошибка при вводе данных. Проверьте правильность вводимых данных");
// A number that does not read names its field and the form that does.
const QString kAmountForm = QStringLiteral("Количество: введите целое число больше нуля, например 2");
const QString kPriceForm = QStringLiteral("Цена: введите число, например 48500,50");
const QString kIgnitionForm = QStringLiteral("Стоимость первого розжига: введите число, например 4500,00");
const QString kSumTooLarge =
    QStringLiteral("Сумма по строке (количество × цена) слишком велика для расчёта. Проверьте количество и цену.");
// An index into the form's hopperSize list, so it must follow that item if the list is reordered.
constexpr int kNoHopper = 3;  // "нет"
}  // namespace

QStringList LineTexts(const TProduct& line)
{
    return {line.Name, FormatWhole(line.Amount), FormatMoney(line.Price), FormatMoney(line.Sum())};
}

TfAddProduct::TfAddProduct(TParam& param, QWidget* parent) : QDialog(parent), param_(param), ui(new Ui::TfAddProduct)
{
    ui->setupUi(this);
    unitDialog_ = new TfAddMeasure1(param, this);
    AllowLongTexts(*this);
    SetupFixedWindow(this, QSize(566, 236));
    byArticle_ = new TCatalogueSuggestions(ui->article, catalogue::TSearch::Field::Article, this);
    byName_ = new TCatalogueSuggestions(ui->product, catalogue::TSearch::Field::Name, this);
    // Both suggestion lists end in the same handler, so choosing by article or by name fills the
    // form alike.
    for (TCatalogueSuggestions* s : {byArticle_, byName_})
        connect(s, &TCatalogueSuggestions::Chosen, this, [this](const QStringList& row) { Guarded([&] { TakeEntry(row); }); });
    // These are the three texts ComparePrice reads. textChanged is used because it also fires when
    // code fills the fields, not just on typing.
    for (QLineEdit* e : {ui->article, ui->product, ui->cost})
        connect(e, &QLineEdit::textChanged, this, [this] { ComparePrice(); });
    ConnectGuarded(ui->bOk, this, &TfAddProduct::confirmClick);
    ConnectGuarded(ui->bClear, this, &TfAddProduct::bClearClick);
    ConnectGuarded(ui->bCancel, this, &TfAddProduct::bCancelClick);
    ConnectGuarded(ui->Button1, this, &TfAddProduct::Button1Click);
    FormCreate();
}

TfAddProduct::~TfAddProduct() = default;

QComboBox* TfAddProduct::ExtendedList() { return ui->one; }

void TfAddProduct::FormCreate() { ClearFields(); }

int TfAddProduct::OpenForAdd(TProductHost& host)
{
    host_ = &host;
    mode_ = Mode::Add;
    setWindowTitle("Добавить продукт");
    ui->bOk->setText("Добавить");
    // An earlier edit may have left its unit here, and FormShow would select it for the new line.
    unitToSelect_.clear();
    ClearFields();
    LoadCatalogue();
    return ShowModal(*this);
}

int TfAddProduct::OpenForEdit(TProductHost& host, const TProduct& line)
{
    host_ = &host;
    mode_ = Mode::Edit;
    ClearFields();
    // Must follow ClearFields, which empties origin_.
    origin_ = line.Origin;
    ui->article->setText(line.Article);
    ui->product->setText(line.Name);
    ui->power->setText(line.Power);
    ui->amount->setText(FormatWhole(line.Amount));
    ui->cost->setText(FormatGeneral(line.Price));
    ui->costFirstIgnition->setText(FormatGeneral(line.FirstIgnitionCost));
    ui->made->setText(line.Maker);
    // The line keeps its own hopper size and unit unless the manager changes them.
    const int hopper = ui->hopperSize->findText(line.HopperSize);
    ui->hopperSize->setCurrentIndex(hopper >= 0 ? hopper : kNoHopper);
    // Only remembered here: FormShow rebuilds the unit list when the window is shown, so a
    // selection made now would be lost.
    unitToSelect_ = line.Measure;
    setWindowTitle("Редактировать продукт");
    ui->bOk->setText("Применить");
    LoadCatalogue();
    return ShowModal(*this);
}

void TfAddProduct::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    // Qt does not support exceptions leaving an event handler, so the refill runs inside Guarded.
    Guarded([this] { FormShow(); });
    ui->article->setFocus();
    QDialog::showEvent(event);
}

void TfAddProduct::FormShow()
{
    ui->one->clear();
    ui->one->addItems(param_.Measures());
    if (ui->one->count() > 0)
        ui->one->setCurrentIndex(0);
    // With two units loaded and a line measured in a third, the third is appended at index 2 and
    // selected over the default first one.
    if (!unitToSelect_.isEmpty()) {
        // A unit added during the run is not among the loaded units: offer it all the same.
        if (ui->one->findText(unitToSelect_) < 0)
            ui->one->addItem(unitToSelect_);
        ui->one->setCurrentIndex(ui->one->findText(unitToSelect_));
    }
}

void TfAddProduct::ClearFields()
{
    for (QLineEdit* e : {ui->article, ui->product, ui->amount, ui->cost, ui->costFirstIgnition, ui->power, ui->made})
        e->clear();
    ui->hopperSize->setCurrentIndex(kNoHopper);
    // An empty unit list has no first item to choose, hence -1.
    ui->one->setCurrentIndex(ui->one->count() > 0 ? 0 : -1);
    ui->cataloguePrice->setChecked(false);
    // What is typed after clearing no longer comes from the entry or line shown before.
    origin_.clear();
    ComparePrice();
}

void TfAddProduct::LoadCatalogue()
{
    catalogue::TRows entries;
    // On an AppError the entries stay empty and the dialog opens without suggestions. Other
    // exceptions are not caught here.
    try {
        if (catalogueSource_)
            entries = catalogueSource_();
    } catch (const AppError&) {
        // The line can be typed without suggestions; saving it will say what is wrong with the
        // register.
    }
    // The register hands out the same entries while the catalogue is unchanged: its search is kept.
    if (catalogue_ && entries.Rows().isSharedWith(catalogue_->Rows())) {
        ComparePrice();
        return;
    }
    catalogue_ = std::make_shared<const catalogue::TRows>(std::move(entries));
    // One row list and one search index serve both fields, so the index is built once for each
    // changed catalogue.
    auto rows = std::make_shared<const QVector<QStringList>>(catalogue_->Rows());
    auto search = std::make_shared<const catalogue::TSearch>(*rows);
    byArticle_->SetEntries(rows, search);
    byName_->SetEntries(rows, search);
    // The price known for the product already in the form may differ in the new catalogue.
    ComparePrice();
}

void TfAddProduct::TakeEntry(const QStringList& Row)
{
    TProduct line;
    FillFromCatalogue(Row, line);
    origin_ = CatalogueRowOf(line, QString());
    ui->article->setText(line.Article);
    ui->product->setText(line.Name);
    ui->power->setText(line.Power);
    // An entry without a price leaves the field empty instead of showing zero, and RequiredFilled
    // then insists that a price is typed.
    ui->cost->setText(Row.value(catalogue::kPrice).isEmpty() ? QString() : FormatGeneral(line.Price));
    ui->costFirstIgnition->setText(Row.value(catalogue::kIgnition).isEmpty() ? QString()
                                                                            : FormatGeneral(line.FirstIgnitionCost));
    ui->made->setText(line.Maker);
    const int hopper = ui->hopperSize->findText(line.HopperSize);
    // A hopper size the list does not offer falls back to the kNoHopper item.
    ui->hopperSize->setCurrentIndex(hopper >= 0 ? hopper : kNoHopper);
    if (!line.Measure.isEmpty()) {
        if (ui->one->findText(line.Measure) < 0)
            ui->one->addItem(line.Measure);
        ui->one->setCurrentIndex(ui->one->findText(line.Measure));
    }
    // A tick given for the previous product must not carry over to this one.
    ui->cataloguePrice->setChecked(false);
    // setText emits nothing when the text stays the same, so the comparison is made once more with
    // all fields in place.
    ComparePrice();
    // The quantity is what is left to type.
    FocusField(ui->amount);
}

void TfAddProduct::ComparePrice()
{
    bool differs = false;
    if (catalogue_ && !ui->product->text().isEmpty()) {
        const int at = catalogue_->IndexOf(catalogue::KeyOf(ui->article->text(), ui->product->text()));
        double typed = 0, known = 0;
        // True when the product is in the catalogue, the typed price reads as a number, and the
        // entry's price is either unreadable or different. Typing 48500 against 48000 enables the
        // box, 48000 against 48000 disables it, and an entry with an empty price enables it.
        differs = at >= 0 && ParseReal(ui->cost->text(), typed) &&
                  !(ParseReal(catalogue_->Rows()[at].value(catalogue::kPrice), known) && known == typed);
    }
    ui->cataloguePrice->setEnabled(differs);
    // A disabled box is also unticked, so an old tick does not return when the prices differ
    // again.
    if (!differs)
        ui->cataloguePrice->setChecked(false);
}

void TfAddProduct::bClearClick() { ClearFields(); }

void TfAddProduct::bCancelClick() { reject(); }

void TfAddProduct::Button1Click() { unitDialog_->ShowFor(*this); }

void TfAddProduct::confirmClick()
{
    if (mode_ == Mode::Add)
        bOkClick();
    else
        ApplyClick();
}

bool TfAddProduct::RequiredFilled()
{
    // A line that is no boiler has no power and no first ignition: those two may stay empty.
    for (QLineEdit* e : {ui->product, ui->amount, ui->cost})
        if (e->text().isEmpty()) {  // blanks count as filled
            ShowError(kRequired);
            FocusField(e);
            return false;
        }
    return true;
}

// Stops at the first field at fault and returns it for TakeLine to report. By then the line may be
// partly filled, so it must not be used unless null comes back.
QWidget* TfAddProduct::Gather(TProduct& line)
{
    qint32 amount = 0;
    // A quantity below zero would turn into some four billion pieces; none is no line.
    if (!ParseWhole(ui->amount->text(), amount) || amount <= 0)
        return ui->amount;
    // Money in kopecks, as typed: "1e5" is no price a manager writes.
    if (ParseMoney(ui->cost->text(), line.Price) != TMoneyRead::Ok)
        return ui->cost;
    // An empty first ignition cost means zero; only a typed one has to parse.
    line.FirstIgnitionCost = 0;
    if (!ui->costFirstIgnition->text().isEmpty() &&
        ParseMoney(ui->costFirstIgnition->text(), line.FirstIgnitionCost) != TMoneyRead::Ok)
        return ui->costFirstIgnition;
    if (ui->one->count() == 0)
        return ui->one;
    // The cast to unsigned keeps the value because zero and negative amounts were turned away
    // above.
    line.Amount = static_cast<quint32>(amount);
    line.Article = ui->article->text();
    line.Name = ui->product->text();
    line.Power = ui->power->text();
    line.HopperSize = ui->hopperSize->currentText();
    // With units in the list but none selected, the first one is taken.
    line.Measure = ui->one->currentIndex() >= 0 ? ui->one->currentText() : ui->one->itemText(0);
    line.Maker = ui->made->text();
    line.PriceToCatalogue = ui->cataloguePrice->isEnabled() && ui->cataloguePrice->isChecked();
    line.Origin = origin_;
    return nullptr;
}

bool TfAddProduct::TakeLine(TProduct& line)
{
    if (!RequiredFilled() || !TextsFitACell(*this))
        return false;
    if (QWidget* wrong = Gather(line)) {
        // The widget returned by Gather picks the message; a missing unit gets the general one.
        ShowInfo(wrong == ui->amount ? kAmountForm
                 : wrong == ui->cost ? kPriceForm
                 : wrong == ui->costFirstIgnition ? kIgnitionForm
                                                  : kInputError);
        FocusField(wrong);
        return false;
    }
    // Quantity times a huge price overflows: the papers would show "inf".
    if (!std::isfinite(line.Sum())) {
        ShowInfo(kSumTooLarge);
        FocusField(ui->cost);
        return false;
    }
    return true;
}

void TfAddProduct::bOkClick()
{
    TProduct line;
    if (!TakeLine(line))
        return;
    // AddProduct returns the line's position in the order, which the new row needs to refer to
    // that line.
    const int position = host_->Order().AddProduct(line);
    host_->AppendRow(position, LineTexts(line));
    host_->SetSaved(false);
    accept();
}

void TfAddProduct::ApplyClick()
{
    // The same checks as for adding: an emptied name would delete the line while its row stays.
    TProduct line;
    if (!TakeLine(line))
        return;
    const int index = host_->SelectedLine();
    // The selection is read only now, at confirming. With three lines, 0 to 2 are accepted; -1
    // means no row is selected. SetProduct and ReplaceSelectedRow then act on the same line, which
    // keeps order and list in step.
    if (index < 0 || index >= host_->Order().ProductCount()) {
        ShowInfo(kInputError);
        return;
    }
    host_->Order().SetProduct(index, line);
    host_->ReplaceSelectedRow(LineTexts(line));
    host_->SetSaved(false);
    accept();
}
