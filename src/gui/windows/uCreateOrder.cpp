#include "windows/uCreateOrder.h"

#include "orders/OrderAccess.h"

#include "register/BuyerSearch.h"

#include "orders/OrderDraft.h"
#include "orders/Vat.h"

#include "office/Office.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "windows/uAddCompany.h"
#include "windows/uPayments.h"
#include "windows/uShipment.h"
#include "payments/Balances.h"
#include "windows/Modal.h"
#include "register/Register.h"
#include "session/Session.h"
#include "windows/BuyersModel.h"
#include "windows/ErrorBoundary.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"
#include "session/uParam.h"
#include "session/uWorker.h"
#include "ui_uCreateOrder.h"

#include <QBoxLayout>
#include <QMenu>
#include <QToolButton>

#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>

namespace {

const QString kUnsavedQuestion = QStringLiteral("Изменения не были сохранены в базе данных.Сохранить перед выходом?");

struct ColumnLimits {
    int width, min, max;
};
// №, Товар, Кол-во, Цена, Сумма; 0 for no maximum.
constexpr ColumnLimits kColumns[] = {{30, 30, 50}, {230, 200, 500}, {60, 50, 200}, {70, 70, 200}, {80, 80, 0}};

// A new order is being created; a saved one is named by its code.
QString TitleOf(const TOrder& order)
{
    return order.Code.isEmpty() ? QStringLiteral("Создать заказ") : QString("Заказ № %1").arg(order.Code);
}

}  // namespace

TfCreateOrder::TfCreateOrder(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent)
    : QDialog(parent), session_(Session), companyDialog_(std::move(CompanyDialog)), ui(new Ui::TfCreateOrder)
{
    ui->setupUi(this);
    productDialog_ = new TfAddProduct(Session.Settings(), this);
    productDialog_->SetCatalogue([this] { return session_.Register()->Catalogue(); });
    // The regional short date; the widget's own default adds the time and spells the month.
    ui->date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // What the window says of the order (whose it is, why it is only shown) may be longer than a line.
    ui->LabelSaved->setWordWrap(true);
    SetupResizableWindow(this, QSize(520, 416));
    // Grid lines between the cells. A style for the items replaces the style's own drawing of a
    // selected row, so the selection gets its colours here too, focused or not: without them a
    // selected row was white on white.
    ui->ListView1->setStyleSheet(
        "QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
        "QTreeView::item:selected, QTreeView::item:selected:!active {"
        " background: palette(highlight); color: palette(highlighted-text); }");
    QHeaderView* header = ui->ListView1->header();
    // The sum takes the room the manager gives the window; the other columns keep their limits.
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(30);
    for (int c = 0; c < 5; ++c)
        header->resizeSection(c, kColumns[c].width);
    connect(header, &QHeaderView::sectionResized, this, &TfCreateOrder::ClampColumn);

    ConnectGuarded(ui->add, this, &TfCreateOrder::addClick);
    // The buyers are read from the list as the view shows them, one line of text each: 20,000
    // items made at every opening and every key typed took 50-75 ms.
    buyersModel_ = new TBuyersModel(this);
    ui->ListCompany->setModel(buyersModel_);
    ui->ListCompany->setUniformItemSizes(true);
    ui->ListCompany->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->BuyerFilter, &QLineEdit::textChanged, this, &TfCreateOrder::ShowBuyers);
    ConnectGuarded(ui->Button1, this, &TfCreateOrder::Button1Click);
    ConnectGuarded(ui->Button2, this, &TfCreateOrder::Button2Click);
    ConnectGuarded(ui->Button3, this, &TfCreateOrder::Button3Click);
    // The letter to the buyer and the folder of the PDF copies, behind one small button beside the
    // papers', so that the window keeps its width.
    auto* more = new QToolButton(this);
    more->setObjectName("bMore");
    more->setText("Ещё");
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    QAction* send = menu->addAction("Отправить покупателю");
    send->setObjectName("bSend");
    QAction* folder = menu->addAction("Открыть папку");
    folder->setObjectName("bFolder");
    QAction* history = menu->addAction("История");
    history->setObjectName("bHistory");
    QAction* payments = menu->addAction("Оплаты");
    payments->setObjectName("bPayments");
    QAction* ship = menu->addAction("Отгрузить");
    ship->setObjectName("bShip");
    connect(ship, &QAction::triggered, this, [this] { Guarded([this] { ShipClick(); }); });
    connect(payments, &QAction::triggered, this, [this] { Guarded([this] { PaymentsClick(); }); });
    connect(history, &QAction::triggered, this, [this] { Guarded([this] { HistoryClick(); }); });
    more->setMenu(menu);
    if (auto* row = qobject_cast<QBoxLayout*>(ui->Button1->parentWidget()->layout()))
        row->insertWidget(row->indexOf(ui->Button1) + 1, more);
    connect(send, &QAction::triggered, this, [this] { Guarded([this] { SendClick(); }); });
    connect(folder, &QAction::triggered, this, [this] { Guarded([this] { FolderClick(); }); });
    ConnectGuarded(ui->Button8, this, &TfCreateOrder::Button8Click);
    ConnectGuarded(ui->Button9, this, &TfCreateOrder::Button9Click);
    ConnectGuarded(ui->bAddProduct, this, &TfCreateOrder::bAddProductClick);
    ConnectGuarded(ui->bEditProduct, this, &TfCreateOrder::bEditProductClick);
    ConnectGuarded(ui->bDeleteProduct, this, &TfCreateOrder::bDeleteProductClick);
}

TfCreateOrder::~TfCreateOrder() = default;

void TfCreateOrder::ClampColumn(int column, int, int size)
{
    const ColumnLimits& l = kColumns[column];
    const int clamped = std::max(l.min, l.max > 0 ? std::min(l.max, size) : size);
    if (clamped != size)
        ui->ListView1->header()->resizeSection(column, clamped);
}

void TfCreateOrder::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    bool shown = false;
    Guarded([&] {
        FormShow();
        shown = true;
    });
    QDialog::showEvent(event);
    // Without its buyers (the register could not be read, and the box said why) the window is
    // of no use: it closes again rather than offer an empty list.
    if (!shown)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

QString TfCreateOrder::ToPay(const TOrder& order) const
{
    return VatToPayText(session_.Settings().Vat, order.LineSums());
}

void TfCreateOrder::OpenSaved(const TOrder& Order)
{
    saved_ = std::make_unique<TOrder>(Order);
    draft_ = false;
}

void TfCreateOrder::OpenDraft(const TOrder& Draft)
{
    saved_ = std::make_unique<TOrder>(Draft);
    draft_ = true;
}

QString TfCreateOrder::DraftPath() const { return order_draft::PathIn(session_.Settings().ProgramFolder); }

void TfCreateOrder::EndSession()
{
    // A question in a product dialog has nobody to answer it any more.
    productDialog_->done(QDialog::Rejected);
    if (!isVisible() || !CurrentOrder)
        return;
    const bool changed = HoldsChanges();
    if (changed && SaveSilently()) {
        order_draft::Remove(DraftPath());
    } else if (changed) {
        // What cannot be saved (no buyer chosen, no line, a register that refuses) waits for the
        // next start, which offers it back.
        TOrder draft = *CurrentOrder;
        const int buyer = ChosenBuyer();
        const TBuyerRef ref = buyer < 0 ? TBuyerRef{} : RefOf(buyers_.At(buyer));
        draft.BuyerName = ref.Name;
        draft.BuyerInn = ref.Inn;
        draft.BuyerKpp = ref.Kpp;
        draft.Date = ui->date->date();
        try {
            order_draft::Write(DraftPath(), draft);
            session_.Note("Заказ не был сохранён при выходе из программы: он сохранён как черновик и будет "
                          "предложен при следующем запуске.");
        } catch (const AppError& e) {
            session_.Note(e.text());
        }
    }
    CurrentOrder.reset();
    CurrentBuyer.reset();
    QDialog::reject();
}

bool TfCreateOrder::SaveSilently()
{
    const int buyer = ChosenBuyer();
    if (ui->ListView1->topLevelItemCount() == 0 || buyer < 0)
        return false;
    try {
        CurrentOrder->Save(*session_.Register(), RefOf(buyers_.At(buyer)), ui->date->date(),
                           static_cast<quint32>(session_.Manager()->Number));
    } catch (const AppError& e) {
        session_.Note(e.text());
        return false;
    }
    SetSaved(true);
    return true;
}

void TfCreateOrder::FormShow()
{
    const bool draft = saved_ && draft_;
    CurrentOrder = saved_ ? std::move(saved_) : std::make_unique<TOrder>();
    draft_ = false;
    CurrentBuyer = std::make_unique<TCompany>();
    LastScore.reset();
    LastContract.reset();
    ui->BuyerFilter->clear();
    FillCompanies();
    ui->date->setDateTime(QDateTime::currentDateTime());
    SetSaved(true);
    ui->ListView1->clear();
    ui->LabelSaved->clear();
    readOnly_.clear();
    SetEditable(true);
    setWindowTitle(TitleOf(*CurrentOrder));
    if (CurrentOrder->Code.isEmpty() && !draft)
        return;
    // A saved order, as it was saved.
    const TOrder& order = *CurrentOrder;
    if (order.Date.isValid())
        ui->date->setDate(order.Date);
    for (int i = 0; i < order.ProductCount(); ++i)
        AppendRow(i, LineTexts(order.GetProduct(i)));
    const TBuyerList::Match buyer =
        order.BuyerName.isEmpty() ? TBuyerList::Match{} : buyers_.Find(order.Buyer());
    ChooseBuyer(buyer.Index);
    if (draft) {
        SetSaved(false);
        ui->LabelSaved->setText("Заказ не был сохранён при прошлом выходе из программы: проверьте его и сохраните");
        return;
    }
    readOnly_ = order_access::ReadOnlyReason(session_.Register()->Account(), order);
    if (!readOnly_.isEmpty()) {
        SetEditable(false);
        ui->LabelSaved->setText(readOnly_);
        return;
    }
    QString opened = QString("Заказ № %1 открыт, сумма %2, оплата: %3").arg(order.Code, ToPay(order), PaidText(order));
    // An order saved before orders kept the buyer's INN, under a name several buyers share: the
    // manager says whose it is, and saving writes it into the order.
    if (buyer.Ambiguous())
        opened += QString(". Покупателей с именем «%1» несколько: выберите, для кого заказ, и сохраните его")
                      .arg(order.BuyerName);
    ui->LabelSaved->setText(opened);
}

QString TfCreateOrder::PaidText(const TOrder& order) const
{
    TInvoice invoice;
    invoice.code = order.Code;
    invoice.toPay = ReckonVat(order.LineSums(), session_.Settings().Vat).ToPay;
    return TBalances(session_.Register()->Payments()).StatusOf(invoice);
}

void TfCreateOrder::PaymentsClick()
{
    if (!CurrentOrder || CurrentOrder->Code.isEmpty()) {
        ShowInfo("Оплаты есть только у сохранённого заказа: сохраните его.");
        return;
    }
    TfPayments payments(session_, this);
    payments.Refresh(CurrentOrder->Code);
    ShowModal(payments);
}

void TfCreateOrder::ShipClick()
{
    if (!CurrentOrder || CurrentOrder->Code.isEmpty() || HoldsChanges()) {
        ShowInfo("Отгружается сохранённый заказ: сохраните его.");
        return;
    }
    TfShipment shipment(session_, this);
    shipment.Open(*CurrentOrder);
}

void TfCreateOrder::FillCompanies()
{
    buyers_ = session_.Register()->Buyers();
    buyersModel_->Show(&buyers_, {});  // no buyer chosen in a list read anew
    ShowBuyers();
}

int TfCreateOrder::ChosenRow() const
{
    const QModelIndex current = ui->ListCompany->currentIndex();
    return current.isValid() && ui->ListCompany->selectionModel()->isSelected(current) ? current.row() : -1;
}

int TfCreateOrder::ChosenBuyer() const { return buyersModel_->At(ChosenRow()); }

void TfCreateOrder::ChooseRow(int Row)
{
    const QModelIndex at = buyersModel_->index(Row, 0);
    if (!at.isValid()) {
        ui->ListCompany->selectionModel()->clear();
        return;
    }
    ui->ListCompany->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
}

void TfCreateOrder::ChooseBuyer(int Buyer) { ChooseRow(buyersModel_->RowOf(Buyer)); }

void TfCreateOrder::ShowBuyers()
{
    const int chosen = ChosenBuyer();
    // Found by name, INN, KPP, city or phone; namesakes told apart by their INN, KPP and city.
    buyersModel_->Show(&buyers_, buyers_.Filter(ui->BuyerFilter->text()));
    ChooseBuyer(chosen);
}

bool TfCreateOrder::HoldsChanges() const
{
    if (!Saved)
        return true;
    if (!CurrentOrder || !readOnly_.isEmpty())
        return false;
    const int buyer = ChosenBuyer();
    const std::optional<TBuyerRef> shown = buyer < 0 ? std::nullopt : std::optional(RefOf(buyers_.At(buyer)));
    return CurrentOrder->DiffersFrom(shown, ui->date->date());
}

bool TfCreateOrder::FormClose()
{
    if (HoldsChanges()) {
        switch (AskYesNoCancel(kUnsavedQuestion)) {
        case TAnswer::Cancel:
            return false;
        case TAnswer::Yes:
            Guarded([this] { addClick(); });
            // A save that did not go through must not cost the manager the lines.
            if (HoldsChanges() && ui->ListView1->topLevelItemCount() > 0)
                return false;
            break;
        case TAnswer::No:
            break;
        }
    }
    // The manager has decided about the order: a draft of it from a session's end is done with.
    order_draft::Remove(DraftPath());
    CurrentOrder.reset();
    CurrentBuyer.reset();
    return true;
}

void TfCreateOrder::reject()
{
    bool close = true;
    Guarded([&] { close = FormClose(); });
    if (close)
        QDialog::reject();
}

void TfCreateOrder::closeEvent(QCloseEvent* event)
{
    // The close box goes the same way as Escape.
    event->ignore();
    reject();
}

void TfCreateOrder::SetSaved(bool value)
{
    Saved = value;
    if (!value)
        ui->LabelSaved->clear();  // what was saved is no longer what the window shows
    QFont font = ui->add->font();
    font.setBold(!value);
    ui->add->setFont(font);
}

int TfCreateOrder::SelectedRow() const
{
    // With several rows selected, the first of them in the list.
    int first = -1;
    for (QTreeWidgetItem* item : ui->ListView1->selectedItems()) {
        const int index = ui->ListView1->indexOfTopLevelItem(item);
        if (first < 0 || index < first)
            first = index;
    }
    return first;
}

void TfCreateOrder::AppendRow(int line, const QStringList& texts)
{
    // Numbered 1..n as the papers number the live lines.
    auto* item = new QTreeWidgetItem(QStringList{FormatWhole(ui->ListView1->topLevelItemCount() + 1)} + texts);
    for (int c : {2, 3, 4})  // quantity and money, right-aligned as on the papers
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, Qt::UserRole, line);  // the order's line the row shows
    ui->ListView1->addTopLevelItem(item);
}

int TfCreateOrder::SelectedLine()
{
    const int row = SelectedRow();
    return row < 0 ? -1 : ui->ListView1->topLevelItem(row)->data(0, Qt::UserRole).toInt();
}

void TfCreateOrder::ReplaceSelectedRow(const QStringList& texts)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    for (int c = 0; c < texts.size(); ++c)
        ui->ListView1->topLevelItem(row)->setText(c + 1, texts[c]);
}

void TfCreateOrder::bAddProductClick() { productDialog_->OpenForAdd(*this); }

void TfCreateOrder::bEditProductClick()
{
    const int line = SelectedLine();
    if (line < 0)
        return;
    productDialog_->OpenForEdit(*this, CurrentOrder->GetProduct(line));
}

void TfCreateOrder::bDeleteProductClick()
{
    const int line = SelectedLine();
    if (line < 0)
        return;
    CurrentOrder->ClearProduct(line);
    delete ui->ListView1->takeTopLevelItem(SelectedRow());
    for (int row = 0; row < ui->ListView1->topLevelItemCount(); ++row)
        ui->ListView1->topLevelItem(row)->setText(0, FormatWhole(row + 1));
    SetSaved(false);
}

void TfCreateOrder::Button8Click()
{
    const int row = ChosenRow();
    if (row > 0)
        ChooseRow(row - 1);
}

void TfCreateOrder::Button9Click()
{
    const int count = buyersModel_->rowCount();
    if (count == 0)
        return;
    const int row = ChosenRow();
    if (row < 0)
        ChooseRow(0);
    else if (row < count - 1)
        ChooseRow(row + 1);
}

void TfCreateOrder::addClick() { SaveOrder(); }

bool TfCreateOrder::SaveOrder()
{
    // Another manager's order is not saved from here: its papers come from it as it stands.
    if (!readOnly_.isEmpty()) {
        if (!Saved)
            ShowInfo(readOnly_);
        return Saved;
    }
    if (ui->ListView1->topLevelItemCount() == 0) {
        ShowError("Добавьте товар");
        return false;
    }
    const int buyer = ChosenBuyer();
    if (buyer < 0) {
        ShowError("Выберете компанию");
        return false;
    }
    TOrder& order = *CurrentOrder;
    // The order points at this buyer by INN and KPP, not only by a name another may share.
    const auto save = [&] {
        order.Save(*session_.Register(), RefOf(buyers_.At(buyer)), ui->date->date(),
                   static_cast<quint32>(session_.Manager()->Number));
    };
    try {
        save();
    } catch (const OrderChangedError& e) {
        // Another manager's version stays unless this manager, told what it holds, puts his own
        // in its place; his own stays in the window either way.
        if (AskYesNo(e.text() + " Сохранить ваш вариант вместо того, что сейчас в базе? «Нет» — ничего не менять.",
                     TAnswer::No) != TAnswer::Yes)
            return false;
        order.StoredRows = e.now;
        save();
    }
    SetSaved(true);
    order_draft::Remove(DraftPath());
    // The number the manager reads out to the buyer, and what the buyer pays.
    ui->LabelSaved->setText(QString("Заказ № %1 сохранён, сумма %2").arg(order.Code, ToPay(order)));
    setWindowTitle(TitleOf(order));
    return true;
}

void TfCreateOrder::SetEditable(bool Editable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->add, ui->date, ui->ListCompany, ui->BuyerFilter, ui->Button3,
                                                      ui->Button8, ui->Button9, ui->bAddProduct, ui->bEditProduct,
                                                      ui->bDeleteProduct})
        w->setEnabled(Editable);
}

void TfCreateOrder::HistoryClick()
{
    TRegister& reg = *session_.Register();
    if (!reg.KeepsHistory()) {
        ShowInfo("История изменений заказов ведётся в базе данных на сервере; в книге её нет.");
        return;
    }
    if (!CurrentOrder || CurrentOrder->Code.isEmpty()) {
        ShowInfo("Заказ ещё не сохранён: истории у него нет.");
        return;
    }
    const QStringList lines =
        order_access::HistoryLines(reg.OrderHistory(CurrentOrder->Code, QString::number(CurrentOrder->Number)));
    ShowInfo(lines.isEmpty() ? QString("У заказа № %1 нет записей в истории: он сохранён до того, как база начала её "
                                       "вести.")
                                   .arg(CurrentOrder->Code)
                             : QString("История заказа № %1:\n\n%2").arg(CurrentOrder->Code, lines.join('\n')));
}

void TfCreateOrder::Button3Click()
{
    companyDialog_().OpenForBuyer();
    FillCompanies();
}

void TfCreateOrder::MakePapers(TPaper paper)
{
    if (ui->ListView1->topLevelItemCount() == 0 || ChosenBuyer() < 0) {
        ShowError("Сначало добавте товар и выберите компанию");
        return;
    }
    if (SaveOrder())
        MakeDocument(paper);
}

void TfCreateOrder::Button1Click() { MakePapers(TPaper::Contract); }

void TfCreateOrder::Button2Click() { MakePapers(TPaper::Score); }

void TfCreateOrder::SendClick()
{
    if (ui->ListView1->topLevelItemCount() == 0 || ChosenBuyer() < 0) {
        ShowError("Сначало добавте товар и выберите компанию");
        return;
    }
    // The letter carries the order as saved.
    if (SaveOrder() && CurrentOrder && !CurrentOrder->Code.isEmpty())
        SendPapers(session_, *CurrentOrder);
}

void TfCreateOrder::FolderClick()
{
    if (!CurrentOrder || CurrentOrder->Code.isEmpty()) {
        ShowInfo("Заказ ещё не сохранён: у него нет папки с документами.");
        return;
    }
    OpenPapersFolder(session_, *CurrentOrder);
}

void TfCreateOrder::MakeDocument(TPaper paper)
{
    MakePaper(session_, *CurrentOrder, *CurrentBuyer, paper, LastScore, LastContract);
}
