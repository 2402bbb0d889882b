/*
 * Runs the window of saved orders: finding one, handing it over to be opened, and making papers,
 * shipments and payments for it. Refresh reads the register twice over, as rows_ for rebuilding a
 * whole order and as summaries for the list, and must run before a showing. The buttons that need
 * an order go through Selected, which finds the chosen summary's code and number in rows_. After
 * shipments or payments change, ShowPayments rereads the balances without reading the orders
 * again. OpenClick leaves its order in chosen_ for the caller to take after the window closes.
 */
#include "windows/uOrders.h"

#include "office/Office.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "register/uCompany.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "windows/ErrorBoundary.h"
#include "windows/OrdersModel.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uAddCompany.h"
#include "windows/uPayments.h"
#include "windows/uShipment.h"
#include "windows/uStatement.h"
#include "windows/uError.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

TfOrders::TfOrders(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent)
    : QDialog(parent), session_(Session), companyDialog_(std::move(CompanyDialog))
{
    setWindowTitle("Заказы");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    filter_ = AddFilterField(this, top, "Найти заказ: покупатель, код или дата");
    // Beside the filter: only the invoices not paid in full.
    unpaid_ = new QCheckBox("Только неоплаченные", this);
    unpaid_->setObjectName("UnpaidOnly");
    top->addWidget(unpaid_);
    paidNotShipped_ = new QCheckBox("Оплачен, не отгружен", this);
    paidNotShipped_->setObjectName("PaidNotShipped");
    top->addWidget(paidNotShipped_);
    model_ = new TOrdersModel(this);
    list_ = new QTreeView(this);
    list_->setObjectName("List");
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column 3 takes the spare width, so Refresh leaves it out when it measures. The last
    // section's own stretching, on by default in a tree view, is turned off so as not to share
    // that width.
    list_->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    list_->header()->setStretchLastSection(false);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) { return AddRowButton(this, buttons, name, text); };
    QPushButton* open = button("bOpen", "Открыть");
    QPushButton* score = button("bScore", "Сформировать счёт");
    QPushButton* contract = button("bContract", "Создать договор");
    QPushButton* send = button("bSend", "Отправить покупателю");
    QPushButton* folder = button("bFolder", "Открыть папку");
    QPushButton* statement = button("bStatement", "Загрузить выписку");
    QPushButton* paymentsButton = button("bPayments", "Оплаты");
    QPushButton* ship = button("bShip", "Отгрузить");
    buttons->addStretch();
    QPushButton* close = button("bClose", "Закрыть");
    layout->addLayout(buttons);
    SetupResizableWindow(this, QSize(720, 420));
    connect(filter_, &QLineEdit::textChanged, this, &TfOrders::ShowOrders);
    connect(unpaid_, &QCheckBox::toggled, this, &TfOrders::ShowOrders);
    connect(paidNotShipped_, &QCheckBox::toggled, this, &TfOrders::ShowOrders);
    ConnectGuarded(statement, this, &TfOrders::StatementClick);
    ConnectGuarded(paymentsButton, this, &TfOrders::PaymentsClick);
    ConnectGuarded(ship, this, &TfOrders::ShipClick);
    // doubleClicked passes an index that OpenClick does not take, hence the lambda; Guarded is
    // called by hand in it, as the signal is not joined through ConnectGuarded.
    connect(list_, &QTreeView::doubleClicked, this, [this] { Guarded([this] { OpenClick(); }); });
    ConnectGuarded(open, this, &TfOrders::OpenClick);
    ConnectGuarded(score, this, &TfOrders::ScoreClick);
    ConnectGuarded(contract, this, &TfOrders::ContractClick);
    ConnectGuarded(send, this, &TfOrders::SendClick);
    ConnectGuarded(folder, this, &TfOrders::FolderClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The lambda is only stored while the window is being built and reads session_ and
// ownCompanyDialog_ when called later, after both are set. The dialog is made once and belongs to
// this window as its Qt parent.
TfOrders::TfOrders(TSession& Session, QWidget* parent)
    : TfOrders(
          Session,
          [this]() -> TfAddCompany& {
              if (!ownCompanyDialog_)
                  ownCompanyDialog_ = new TfAddCompany(session_, this);
              return *ownCompanyDialog_;
          },
          parent)
{
}

// Placed here because the header only declares the office types that LastScore and LastContract
// own, and deleting them needs the full types.
TfOrders::~TfOrders() = default;

void TfOrders::Refresh()
{
    // An order chosen in an earlier showing but not taken must not come out of TakeChosen after
    // this one.
    chosen_.reset();
    rows_ = session_.Register()->OrderRows();
    // The blocker lasts to the end of the method, so the list is filled by the ShowOrders call
    // below. The two check boxes are not reset: they go on narrowing the list as the manager left
    // them.
    const QSignalBlocker quiet(filter_);  // one showing below, not one for the cleared filter too
    filter_->clear();
    model_->SetVat(session_.Settings().Vat);
    const bool changed = model_->SetOrders(session_.Register()->OrderSummaries());
    ShowPayments();
    ShowOrders();
    // Sized once to what the whole list holds; a key typed narrows it without measuring again.
    if (changed)
        for (int c : {0, 1, 2, 4, 5, 6, 7})
            list_->resizeColumnToContents(c);
    // Room for what a payment makes of the column, not only for what it says before one.
    const int paid = list_->fontMetrics().horizontalAdvance("частично: 000 000,00 из 000 000,00, 00 дн.") + 12;
    // This is a lower limit only: a column the manager has made wider keeps its width.
    if (list_->columnWidth(6) < paid)
        list_->setColumnWidth(6, paid);
}

void TfOrders::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    filter_->setFocus();
    QDialog::showEvent(event);
}

void TfOrders::ShowPayments()
{
    // Balances, today's date and the days allowed for payment go in together, since a row may tell
    // how late an invoice is; shipments are read at the same time so that both check boxes filter
    // by current data.
    model_->SetPayments(TBalances(session_.Register()->Payments()), QDate::currentDate(), session_.Settings().DueDays);
    model_->SetShipments(TShipped(session_.Register()->Shipments()));
}

void TfOrders::ShipClick()
{
    TOrder order;
    if (!Selected(order))
        return;
    TfShipment shipment(session_, this);
    // When Open gives false the list is left as it was and nothing is read again.
    if (!shipment.Open(order))
        return;
    ShowPayments();
    // The order shipped stays chosen while the list shows it.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->At(row)->Code == order.Code && model_->At(row)->Number == FormatWhole(order.Number)) {
            // Code and number are compared together, the number through FormatWhole because the
            // summary keeps it as text. If the order is no longer in the list, for instance under
            // a filter it has stopped matching, ShowOrders below chooses the first row.
            list_->setCurrentIndex(model_->index(row, 0));
            return;
        }
    ShowOrders();
}

void TfOrders::StatementClick()
{
    const QString path = ChooseFile(this, false, "Выписка банка", QDir::homePath(),
                                    "Выписки банка (*.txt *.TXT);;Все файлы (*)");
    if (path.isEmpty())
        return;
    // The window is made at the first statement and reused, so Load has to come before each
    // showing. A cancelled file choice returns earlier and makes no window.
    if (!statement_)
        statement_ = new TfStatement(session_, companyDialog_, this);
    statement_->Load(path);
    ShowModal(*statement_);
    // An empty Done means there is nothing new to show, which spares a reading of the register.
    if (!statement_->Done().isEmpty())
        ShowPayments();
}

void TfOrders::PaymentsClick()
{
    if (!payments_)
        payments_ = new TfPayments(session_, this);
    payments_->Refresh();
    ShowModal(*payments_);
    // Read again whatever was done in the payments window, as it does not report whether something
    // changed.
    ShowPayments();
}

void TfOrders::ShowOrders()
{
    model_->SetFilter(filter_->text(), unpaid_->isChecked(), paidNotShipped_->isChecked());
    // The first row is chosen after each filtering, so the buttons have an order to work on at
    // once. With an empty list there is none, and Selected then asks for one.
    if (model_->rowCount() > 0)
        list_->setCurrentIndex(model_->index(0, 0));
}

bool TfOrders::Selected(TOrder& order)
{
    // An invalid current index has row -1, for which At is counted on to give null. The selection
    // is checked as well, because a row can be current without being selected.
    const QModelIndex current = list_->currentIndex();
    const TOrderSummary* chosen = model_->At(current.row());
    if (!chosen || !list_->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        ShowInfo("Выберите заказ в списке.");
        return false;
    }
    // Built from rows_, so the order is as it stood at the last Refresh. On a false return the
    // caller's order is left untouched.
    order = OrderFromRows(rows_, chosen->Code, chosen->Number);
    return true;
}

void TfOrders::OpenClick()
{
    TOrder order;
    if (!Selected(order))
        return;
    // Set before accept(), since the caller looks for the order once the window has closed.
    chosen_ = std::make_unique<TOrder>(order);
    accept();
}

void TfOrders::ScoreClick() { MakePapers(TPaper::Score); }

void TfOrders::ContractClick() { MakePapers(TPaper::Contract); }

void TfOrders::SendClick()
{
    TOrder order;
    if (Selected(order))
        SendPapers(session_, order);
}

void TfOrders::FolderClick()
{
    TOrder order;
    if (Selected(order))
        OpenPapersFolder(session_, order);
}

void TfOrders::MakePapers(TPaper paper)
{
    TOrder order;
    if (!Selected(order))
        return;
    TCompany buyer;
    // The made paper is handed to LastScore or LastContract, members of the window, so it outlives
    // this call.
    MakePaper(session_, order, buyer, paper, LastScore, LastContract);
}
