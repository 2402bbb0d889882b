/*
 * Lists recorded payments, of one order or of all, and lets the manager add, assign, correct or
 * remove them. Refresh loads payments_ and ShowPayments filters it, keeping in shown_ the place of
 * each row's payment. One bank document may be split into several parts, each a payment of its
 * own, so the actions on a chosen row gather all parts of its document first. They then give
 * Change the parts as they were and as they should be. Change writes them to the register and
 * reads the list anew, after which places and references into payments_ no longer hold.
 */
#include "windows/uPayments.h"

#include "payments/PaymentEdit.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "session/PaymentWork.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "session/uWorker.h"
#include "windows/ErrorBoundary.h"
#include "windows/InvoiceChoice.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Gives whole kopecks: 1500,50 becomes 150050. Blank text is refused before parsing, so an empty
// field cannot pass for a sum; the AppError carries the text as typed.
qint64 moneyOf(const QString& text)
{
    double value = 0;
    if (text.trimmed().isEmpty() || ParseMoney(text, value) != TMoneyRead::Ok)
        throw AppError(QString("Сумма «%1» не читается: введите её как 1500,50.").arg(text));
    return Kopecks(value);
}

}  // namespace

TfPayments::TfPayments(TSession& Session, QWidget* parent) : QDialog(parent), session_(Session)
{
    auto* layout = new QVBoxLayout(this);
    unassigned_ = new QCheckBox("Только неразнесённые", this);
    unassigned_->setObjectName("UnassignedOnly");
    layout->addWidget(unassigned_);
    list_ = new QTreeWidget(this);
    list_->setObjectName("Payments");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({"Поступила", "Документ", "Плательщик", "Сумма", "Счёт", "Внесена", "Назначение"});
    layout->addWidget(list_);
    total_ = new QLabel(this);
    total_->setObjectName("Total");
    layout->addWidget(total_);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) { return AddRowButton(this, buttons, name, text); };
    QPushButton* add = button("bAdd", "Добавить…");
    QPushButton* assign = button("bAssign", "Разнести…");
    QPushButton* edit = button("bEdit", "Изменить…");
    QPushButton* remove = button("bRemove", "Удалить");
    buttons->addStretch();
    QPushButton* close = button("bClose", "Закрыть");
    layout->addLayout(buttons);
    SetupResizableWindow(this, QSize(860, 400));
    // The check box only filters what is already in payments_; the register is not read for it.
    connect(unassigned_, &QCheckBox::toggled, this, &TfPayments::ShowPayments);
    ConnectGuarded(add, this, &TfPayments::AddClick);
    ConnectGuarded(assign, this, &TfPayments::AssignClick);
    ConnectGuarded(edit, this, &TfPayments::EditClick);
    ConnectGuarded(remove, this, &TfPayments::RemoveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfPayments::~TfPayments() = default;

void TfPayments::Refresh(const QString& OrderCode)
{
    // order_ is remembered so that Change can reload the same view and AddClick can offer the
    // code. An empty code means the payments of all orders.
    order_ = OrderCode;
    setWindowTitle(order_.isEmpty() ? QString("Оплаты") : QString("Оплаты заказа № %1").arg(order_));
    payments_ = session_.Register()->Payments();
    ShowPayments();
}

void TfPayments::ShowPayments()
{
    // The row the manager worked on stays chosen when the list is read anew after his change.
    const int was = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : 0;
    // clear() deletes the rows, so the current row's number had to be taken before it. shown_ is
    // emptied with them, because its entries match the rows one to one.
    list_->clear();
    shown_.clear();
    qint64 sum = 0;
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < payments_.size(); ++i) {
        const TPayment& p = payments_[i];
        if ((!order_.isEmpty() && p.orderCode != order_) || (unassigned_->isChecked() && !p.orderCode.isEmpty()))
            continue;
        auto* row = new QTreeWidgetItem(QStringList{
            FormatShortDate(p.date), QString("№ %1 от %2").arg(p.document, FormatShortDate(p.documentDate)),
            p.payerInn.isEmpty() ? p.payer : QString("%1, ИНН %2").arg(p.payer, p.payerInn), KopecksMoney(p.sum),
            p.orderCode.isEmpty() ? QString("не разнесена") : "№ " + p.orderCode,
            p.source == TPayment::Source::Hand ? QString("вручную") : QString("из выписки"), p.purpose});
        row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        rows << row;
        shown_ << i;
        // The sum covers the rows shown and counts each part by its own share: a document of 100
        // 000 split into 60 000 and 40 000 makes two rows and adds 100 000 once.
        sum += p.sum;
    }
    list_->addTopLevelItems(rows);
    // The purpose, column 6, is not measured: it is the longest text and takes what width is left
    // as the last section.
    for (int c = 0; c < 6; ++c)
        list_->resizeColumnToContents(c);
    total_->setText(QString("Оплат: %1 на %2 руб.").arg(rows.size()).arg(KopecksMoney(sum)));
    // The old row number is fitted to the new list: if the last of five rows was current (4) and
    // is now gone, min(4, 3) chooses the new last row. The max turns a -1 into the first row.
    if (!rows.isEmpty())
        list_->setCurrentItem(rows.value(std::min<qsizetype>(std::max(was, 0), rows.size() - 1)));
}

int TfPayments::Selected()
{
    QTreeWidgetItem* current = list_->currentItem();
    const int row = current && current->isSelected() ? list_->indexOfTopLevelItem(current) : -1;
    if (row < 0)
        ShowInfo("Выберите оплату в списке.");
    // Gives a place in payments_, not a row of the list: with shown_ holding 2 and 5, the second
    // row gives 5. On -1 the manager has already been told, so callers just return.
    return row < 0 ? -1 : shown_.value(row, -1);
}

// Asks for a payment's fields, starting from p, and writes p only when the form is accepted.
// document opens the fields of the bank's document, sum opens the amount; the invoice code can be
// changed in either case.
bool TfPayments::Typed(TPayment& p, bool document, bool sum)
{
    QDialog ask(this);
    ask.setObjectName("Payment");
    ask.setWindowTitle(p.payer.isEmpty() && p.sum == 0 ? "Новая оплата" : "Оплата");
    ask.setMinimumWidth(460);
    auto* form = new QFormLayout(&ask);
    const auto dateEdit = [&](const char* name, const QDate& date) {
        // An invalid date is shown as today, because QDateEdit has no empty state. The document's
        // date falls back to the payment's date first.
        auto* edit = new QDateEdit(date.isValid() ? date : QDate::currentDate(), &ask);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("dd.MM.yyyy");
        edit->setEnabled(document);
        return edit;
    };
    const auto line = [&](const char* name, const QString& text, bool enabled) {
        auto* edit = new QLineEdit(text, &ask);
        edit->setObjectName(name);
        edit->setEnabled(enabled);
        return edit;
    };
    QDateEdit* date = dateEdit("date", p.date);
    // A sum of zero is shown as an empty field, so a new payment cannot be recorded until an
    // amount is typed.
    QLineEdit* amount = line("sum", p.sum ? KopecksMoney(p.sum) : QString(), sum);
    QLineEdit* payer = line("payer", p.payer, document);
    QLineEdit* inn = line("inn", p.payerInn, document);
    QLineEdit* number = line("document", p.document, document);
    QDateEdit* documentDate = dateEdit("documentDate", p.documentDate.isValid() ? p.documentDate : p.date);
    QLineEdit* purpose = line("purpose", p.purpose, document);
    QLineEdit* invoice = line("invoice", p.orderCode, true);
    form->addRow("Поступила", date);
    form->addRow("Сумма, руб.", amount);
    form->addRow("Плательщик", payer);
    form->addRow("ИНН плательщика", inn);
    form->addRow("Документ №", number);
    form->addRow("Дата документа", documentDate);
    form->addRow("Назначение", purpose);
    form->addRow("Счёт (код заказа)", invoice);
    auto* buttons = new QDialogButtonBox(&ask);
    buttons->addButton("Записать", QDialogButtonBox::AcceptRole)->setObjectName("bOk");
    buttons->addButton("Отмена", QDialogButtonBox::RejectRole)->setObjectName("bCancel");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    TPayment typed = p;
    // Capturing by reference holds because ShowModal below returns before these locals go. An
    // exception inside Guarded skips ask.accept(), so the form stays open with what was typed.
    connect(buttons, &QDialogButtonBox::accepted, &ask, [&] {
        Guarded([&] {
            typed.date = date->date();
            // A sum closed to editing keeps its exact kopecks and is not read back from its text.
            // The other fields are read even when disabled, so they come back trimmed.
            if (sum)
                typed.sum = moneyOf(amount->text());
            typed.payer = payer->text().trimmed();
            typed.payerInn = inn->text().trimmed();
            typed.document = number->text().trimmed();
            typed.documentDate = documentDate->date();
            typed.purpose = purpose->text().trimmed();
            typed.orderCode = invoice->text().trimmed();
            // The payment's own check comes first; the register is asked for the code only when
            // the rest is in order. An empty code is allowed and means an unassigned payment.
            QString refusal = payment_edit::Refusal(typed);
            if (refusal.isEmpty() && !typed.orderCode.isEmpty()) {
                bool known = false;
                for (const TOrderSummary& o : session_.Register()->OrderSummaries())
                    known = known || o.Code == typed.orderCode;
                if (!known)
                    refusal = QString("Заказа с кодом «%1» в базе нет: укажите код счёта или оставьте поле пустым.")
                                  .arg(typed.orderCode);
            }
            if (!refusal.isEmpty()) {
                ShowInfo(refusal);
                return;
            }
            ask.accept();
        });
    });
    if (ShowModal(ask) != QDialog::Accepted)
        return false;
    // Copied only now, so a cancel leaves the caller's payment as it was even after refused
    // attempts.
    p = typed;
    return true;
}

// Replaces the payments in before by those in after: an empty before adds, an empty after removes.
// Both must be copies and not references into payments_, which Refresh fills anew.
void TfPayments::Change(const QVector<TPayment>& before, const QVector<TPayment>& after)
{
    try {
        session_.Register()->ChangePayment(before, after);
    } catch (const PaymentChangedError&) {
        // Someone else's change got in first, so before no longer matches the register. The list
        // is reloaded and the error passed on; other errors leave the list as it stands.
        Refresh(order_);  // what stands now, to do it again from
        throw;
    }
    Refresh(order_);
}

void TfPayments::AddClick()
{
    TPayment p;
    p.date = QDate::currentDate();
    // The code of the order whose payments are shown is offered, but may be changed; under another
    // code the new payment will not appear in this order's list.
    p.orderCode = order_;
    if (!Typed(p, true, true))
        return;
    // With no manager in the session the payment is recorded under number 0.
    const int manager = session_.Manager() ? int(session_.Manager()->Number) : 0;
    p = payment_edit::ByHand(p, QDateTime::currentDateTime(), manager);
    Change({}, {p});
}

void TfPayments::AssignClick()
{
    const int at = Selected();
    if (at < 0)
        return;
    // A reference into payments_, good only until Change below reloads the vector, so it is not
    // used after that call.
    const TPayment& p = payments_[at];
    const QVector<TPayment> parts = payment_edit::PartsOf(payments_, p.Identity());
    // The chosen payment's place among the parts of its document. The parts come from the same
    // payments_, so an equal one is found there.
    const int part = int(parts.indexOf(p));
    const statement_match::TBook book = payment_work::BookOf(*session_.Register(), session_.Settings().Vat);
    // Invoices are looked up by the payer's INN, through the buyers recorded under it; without
    // such a buyer or invoice there is nothing to offer, and the message points to other ways.
    const QVector<payment_work::TChoice> choices =
        payment_work::InvoicesOfPayer(book, p.payerInn, book.buyersByInn.values(p.payerInn), TBalances(book.recorded));
    if (choices.isEmpty()) {
        ShowInfo(QString("У плательщика «%1» нет счетов в базе: укажите счёт в «Изменить…» или добавьте плательщика в "
                         "покупатели.")
                     .arg(p.payer));
        return;
    }
    const std::optional<QString> code =
        ChooseInvoice(this, "Разнести оплату",
                      QString("Оплата № %1 от %2, %3 из %4:")
                          .arg(p.document, FormatShortDate(p.documentDate), KopecksMoney(p.sum),
                               KopecksMoney(p.documentSum)),
                      choices);
    // Three answers are told apart: no value is a cancel, an empty code takes the payment off its
    // invoice, and a code assigns this part's sum to that invoice. The document's other parts are
    // passed along in the first two arguments of the change.
    if (!code)
        return;
    QVector<TPayment> after = parts;
    if (code->isEmpty())
        after[part].orderCode.clear();
    else
        after = payment_edit::Assign(parts, part, *code, p.sum);
    Change(parts, after);
}

void TfPayments::EditClick()
{
    const int at = Selected();
    if (at < 0)
        return;
    // A copy, so Typed can work on edited while p keeps the state from which the parts are found.
    const TPayment p = payments_[at];
    const QVector<TPayment> parts = payment_edit::PartsOf(payments_, p.Identity());
    const int part = int(parts.indexOf(p));
    // The bank's document stays as the bank wrote it; one typed by hand (one part) may change whole.
    const bool byHand = p.source == TPayment::Source::Hand && parts.size() == 1;
    TPayment edited = p;
    if (!Typed(edited, byHand, byHand))
        return;
    // For a bank's payment only the invoice code is taken from the form; the other fields that
    // Typed read back are dropped here.
    QVector<TPayment> after = byHand ? payment_edit::WithDocument(parts, edited) : parts;
    after[part].orderCode = edited.orderCode;
    if (byHand) {
        after[part].sum = edited.sum;
        // A payment typed by hand has one part, so its share is the whole document: correcting
        // 1000,00 to 1500,00 sets both sums to 150000 kopecks.
        after[part].documentSum = edited.sum;
    }
    Change(parts, after);
}

void TfPayments::RemoveClick()
{
    const int at = Selected();
    if (at < 0)
        return;
    const TPayment p = payments_[at];
    const QVector<TPayment> parts = payment_edit::PartsOf(payments_, p.Identity());
    // The question names the document's whole sum, since all its parts go together: choosing the
    // 40 000 row of a document split into 60 000 and 40 000 asks about 100 000 and mentions 2
    // parts. Enter answers No, because the removal destroys records.
    if (AskYesNo(QString("Удалить оплату по документу № %1 от %2 на %3%4?")
                     .arg(p.document, FormatShortDate(p.documentDate), KopecksMoney(p.documentSum),
                          parts.size() > 1 ? QString(" (все её части: %1)").arg(parts.size()) : QString()),
                 TAnswer::No) != TAnswer::Yes)
        return;
    Change(parts, {});
}
