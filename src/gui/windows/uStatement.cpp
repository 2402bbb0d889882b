/*
 * Shows how the documents of a bank statement were matched to invoices, lets the manager correct
 * that, and records the result. Load prepares the plan from the file and ShowPlan draws it; the
 * buttons then change items of the plan in place, and RecordClick hands over the plan as it
 * stands. Row i of the list is item i of prepared_.plan.items, so the rows must not be sorted or
 * removed on their own.
 */
#include "windows/uStatement.h"

#include "payments/Payment.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/uCompany.h"
#include "session/PaymentWork.h"
#include "session/Session.h"
#include "windows/ErrorBoundary.h"
#include "windows/InvoiceChoice.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uAddCompany.h"
#include "windows/uError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using statement_match::TItem;

// The order is that of the header labels; kPurpose has to stay last, because ShowPlan fits the
// width of each column but the last.
enum Column { kDate, kDocument, kPayer, kSum, kInvoice, kWhy, kPurpose, kColumns };

}  // namespace

// The company dialog comes as a function, called only when a buyer is to be added.
TfStatement::TfStatement(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent)
    : QDialog(parent), session_(Session), companyDialog_(std::move(CompanyDialog))
{
    setWindowTitle("Выписка банка");
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName("Summary");
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    list_ = new QTreeWidget(this);
    list_->setObjectName("Payments");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({"Поступила", "Документ", "Плательщик", "Сумма", "Счёт", "Как найден", "Назначение"});
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) { return AddRowButton(this, buttons, name, text); };
    QPushButton* assign = button("bAssign", "Выбрать счёт…");
    QPushButton* addBuyer = button("bAddBuyer", "Добавить покупателя…");
    buttons->addStretch();
    QPushButton* record = button("bRecord", "Провести");
    QPushButton* cancel = button("bCancel", "Отмена");
    layout->addLayout(buttons);
    SetupResizableWindow(this, QSize(900, 480));
    ConnectGuarded(assign, this, &TfStatement::AssignClick);
    ConnectGuarded(addBuyer, this, &TfStatement::AddBuyerClick);
    ConnectGuarded(record, this, &TfStatement::RecordClick);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { AssignClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfStatement::~TfStatement() = default;

void TfStatement::Load(const QString& Path)
{
    // What the manager chose by hand stays chosen when the statement is matched again.
    QHash<QString, QString> chosen;
    // Gathered before prepared_ is replaced below, as the choices live in its parts. They are kept
    // by the document's identity and not by its place in the list.
    for (const TItem& item : prepared_.plan.items)
        for (const statement_match::TPart& part : item.parts)
            if (part.why == statement_match::kByHand)
                chosen.insert(statement_match::IdentityOf(item), part.code);
    // If the statement cannot be prepared and this throws, the old plan and path stay, and the
    // list still matches them.
    prepared_ = payment_work::Prepare(session_, Path);
    path_ = Path;
    done_.clear();
    // A choice is put back only on a document still New; one found recorded in the meantime keeps
    // that state.
    for (TItem& item : prepared_.plan.items)
        if (chosen.contains(statement_match::IdentityOf(item)) && item.state == TItem::State::New)
            statement_match::Assign(item, chosen.value(statement_match::IdentityOf(item)));
    ShowPlan();
}

void TfStatement::ShowPlan()
{
    list_->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(prepared_.plan.items.size());
    for (int i = 0; i < prepared_.plan.items.size(); ++i) {
        // The rows are made empty and added in one go; ShowItem fills them afterwards because it
        // finds its row through the list.
        auto* row = new QTreeWidgetItem(QStringList(kColumns, QString()));
        row->setTextAlignment(kSum, Qt::AlignRight | Qt::AlignVCenter);
        rows << row;
    }
    list_->addTopLevelItems(rows);
    for (int i = 0; i < rows.size(); ++i)
        ShowItem(i);
    int fresh = 0, found = 0, open = 0, already = 0, skipped = 0;
    qint64 sum = 0;
    for (const TItem& item : prepared_.plan.items) {
        if (item.state == TItem::State::Recorded)
            ++already;
        else if (item.state == TItem::State::Outgoing)
            ++skipped;
        else {
            // What is left here is New. A document of 1000 roubles with 600 assigned and 400
            // remaining adds one to found and one to open, so these two can come to more than
            // fresh.
            ++fresh;
            sum += item.document.sum;
            found += !item.parts.isEmpty();
            open += item.rest > 0;
        }
    }
    summary_->setText(QString("Документов в выписке: %1. К проведению: %2 на %3 руб.; счёт найден: %4, не "
                              "разнесено: %5; уже есть в базе: %6; списания и чужие документы: %7.")
                          .arg(prepared_.plan.items.size())
                          .arg(fresh)
                          .arg(KopecksMoney(sum))
                          .arg(found)
                          .arg(open)
                          .arg(already)
                          .arg(skipped));
    // The purpose is left out, since fitting a long text would make the column very wide.
    for (int c = 0; c < kColumns - 1; ++c)
        list_->resizeColumnToContents(c);
    // Selects the first row, so that the buttons have a payment to work on at once.
    if (!rows.isEmpty())
        list_->setCurrentItem(rows.front());
}

// Redraws one row from its item, so an assignment can be shown without rebuilding the list and
// losing the selection.
void TfStatement::ShowItem(int index)
{
    const TItem& item = prepared_.plan.items[index];
    const bank_statement::TDocument& d = item.document;
    QTreeWidgetItem* row = list_->topLevelItem(index);
    // The day the money came is preferred; a document without one shows its own date.
    row->setText(kDate, FormatShortDate(d.received.isValid() ? d.received : d.date));
    row->setText(kDocument, QString("№ %1 от %2").arg(d.number, FormatShortDate(d.date)));
    row->setText(kPayer, d.payerInn.isEmpty() ? d.payer : QString("%1, ИНН %2").arg(d.payer, d.payerInn));
    row->setText(kSum, KopecksMoney(d.sum));
    row->setText(kPurpose, d.purpose);
    QStringList invoices, why;
    for (const statement_match::TPart& part : item.parts) {
        // The sum is added only when the number alone would mislead. One part covering everything
        // shows just the invoice; a part of 600 with 400 remaining shows 600 beside the number,
        // and the 400 is added below as not assigned.
        invoices << (item.parts.size() > 1 || item.rest > 0 ? QString("№ %1: %2").arg(part.code, KopecksMoney(part.sum))
                                                            : QString("№ %1").arg(part.code));
        // Several parts found in the same way give their reason once.
        if (!why.contains(part.why))
            why << part.why;
    }
    switch (item.state) {
    case TItem::State::Recorded:
        // Replaces whatever the parts gave: such a document is not going to be recorded, so the
        // column tells why instead of naming invoices.
        invoices = QStringList{"уже есть в базе"};
        break;
    case TItem::State::Outgoing:
        // The Outgoing state covers two cases, told apart by the payer's account: if it is the
        // account of the statement, money left it; otherwise the document does not concern this
        // account.
        invoices = QStringList{d.payerAccount.trimmed() == prepared_.plan.account ? "списание: не учитывается"
                                                                                    : "не по этому счёту"};
        break;
    case TItem::State::New:
        if (item.rest > 0)
            invoices << (item.parts.isEmpty() ? QString("не разнесена")
                                              : QString("не разнесено %1").arg(KopecksMoney(item.rest)));
        if (!item.note.isEmpty())
            why << item.note;
        break;
    }
    row->setText(kInvoice, invoices.join("; "));
    row->setText(kWhy, why.join("; "));
    const bool idle = item.state != TItem::State::New;
    for (int c = 0; c < kColumns; ++c)
        row->setForeground(c, idle ? palette().brush(QPalette::Disabled, QPalette::Text) : palette().brush(QPalette::Text));
}

int TfStatement::Selected() const
{
    // A current row need not be a selected one, as it can be deselected and stay current; that
    // counts as no choice.
    QTreeWidgetItem* current = list_->currentItem();
    return current && current->isSelected() ? list_->indexOfTopLevelItem(current) : -1;
}

void TfStatement::AssignClick()
{
    const int index = Selected();
    if (index < 0) {
        ShowInfo("Выберите оплату в списке.");
        return;
    }
    // A reference into the plan and not a copy: the assignment below has to reach the item that
    // RecordClick records.
    TItem& item = prepared_.plan.items[index];
    if (item.state != TItem::State::New) {
        ShowInfo("Этот документ не проводится: он уже есть в базе или это не поступление на счёт продавца.");
        return;
    }
    const QVector<payment_work::TChoice> choices = payment_work::InvoicesFor(prepared_, index);
    if (choices.isEmpty()) {
        // No invoices has two causes with different ways out: the payer matches no buyer and can
        // be added, or the buyer is known but has no saved orders.
        ShowInfo(item.buyers.isEmpty()
                     ? QString("Плательщик «%1» не найден среди покупателей: добавьте его («Добавить покупателя…»), и "
                               "его счета появятся здесь.")
                           .arg(item.document.payer)
                     : QString("У покупателя «%1» нет сохранённых заказов.").arg(item.buyers.value(0)));
        return;
    }
    const std::optional<QString> code =
        ChooseInvoice(this, "Счёт для оплаты",
                      QString("Оплата № %1 от %2 на %3, %4:")
                          .arg(item.document.number, FormatShortDate(item.document.date),
                               KopecksMoney(item.document.sum), item.document.payer),
                      choices);
    if (!code)
        return;
    statement_match::Assign(item, *code);
    ShowItem(index);
}

void TfStatement::AddBuyerClick()
{
    const int index = Selected();
    const TItem* item = index < 0 ? nullptr : &prepared_.plan.items[index];
    // A buyer can be added only for a New document whose payer matched nobody and has an INN to
    // start the company from; anything else gets the same message.
    if (!item || item->state != TItem::State::New || !item->buyers.isEmpty() || item->document.payerInn.isEmpty()) {
        ShowInfo("Выберите оплату, плательщика которой нет среди покупателей.");
        return;
    }
    // The name and INN are copied out first. Load replaces the whole plan, so item points at
    // nothing valid after it and must not be used there.
    TCompany start;
    start.name = item->document.payer;
    start.inn = item->document.payerInn;
    if (companyDialog_().OpenForBuyer(start) == QDialog::Accepted)
        Load(path_);  // his invoices, if any, are found now
}

void TfStatement::RecordClick()
{
    // Recording comes before accept(): if it throws, the dialog stays open with the plan and the
    // manager's choices intact.
    done_ = payment_work::Record(session_, prepared_.plan);
    accept();  // what was done is said over the orders' list, which shows it
    ShowInfo("Выписка проведена: " + done_ + ".");
}
