/*
 * Fills the debts window from the register and serves its buttons. Refresh turns invoices and
 * payments into debts_, which TDebtsModel reads through a pointer together with a list of the
 * places the filter lets through. The constructor reads nothing, so Refresh has to run before a
 * showing. The table export works from debts_ itself, so the filter does not narrow the file. A
 * reconciliation statement is made first and sent second: ReconciliationClick leaves it in
 * LastReconciliation, where SendClick looks for it.
 */
#include "windows/uDebts.h"

#include "document_generation/TableFile.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/BuyerSearch.h"
#include "register/Register.h"
#include "office/Office.h"
#include "session/PaymentWork.h"
#include "session/uWorker.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "windows/ErrorBoundary.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The order is counted on by number elsewhere: textsOf fills its list in it, data() aligns by it,
// and ExportClick overwrites columns 2 to 4 and passes 2, 3, 4, 5 and 7 to the writer. A column
// added or moved has to be followed there.
const QStringList kHeadings{"Покупатель", "ИНН", "Выставлено", "Оплачено", "Долг", "Неоплаченных счетов",
                            "Старейший неоплаченный", "Дней"};

QStringList textsOf(const TDebt& d)
{
    // The last three cells stay empty when there is nothing to tell: no unpaid invoice, no oldest
    // code, a negative age. An age of 0 days is still written.
    return {d.buyer,
            d.inn,
            KopecksMoney(d.invoiced),
            KopecksMoney(d.paid),
            OwedText(d.Owed()),
            d.unpaidInvoices > 0 ? FormatWhole(d.unpaidInvoices) : QString(),
            d.oldestCode.isEmpty() ? QString() : QString("№ %1 от %2").arg(d.oldestCode, FormatShortDate(d.oldestDate)),
            d.oldestAge >= 0 ? FormatWhole(d.oldestAge) : QString()};
}

}  // namespace

// The debts as the view reads them row by row: 20,000 buyers make no item each.
class TDebtsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Debts is borrowed, not copied: it must not be null and has to outlive its use here. A change
    // of that vector needs another Show, because shown_ holds places in it.
    void Show(const QVector<TDebt>* Debts, const QString& Filter)
    {
        beginResetModel();
        debts_ = Debts;
        shown_.clear();
        // One key serves both searches: the name is turned into a key as well, the INN is searched
        // as it stands. An empty key lets all buyers through.
        const QString wanted = SearchKey(Filter);
        for (int i = 0; i < debts_->size(); ++i)
            if (wanted.isEmpty() || SearchKey((*debts_)[i].buyer).contains(wanted) || (*debts_)[i].inn.contains(wanted))
                shown_ << i;
        endResetModel();
    }
    // With shown_ holding 0 and 4, row 1 gives (*debts_)[4]. Before the first Show shown_ is
    // empty, so the null debts_ is not touched; row -1 of an invalid index gives null too.
    const TDebt* At(int row) const { return row >= 0 && row < shown_.size() ? &(*debts_)[shown_[row]] : nullptr; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(shown_.size()); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(kHeadings.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const TDebt* d = At(index.row());
        if (!d)
            return {};
        // Columns 2 to 5 and 7 are sums and counts and go to the right; 6 is a code with a date
        // and stays on the left.
        if (role == Qt::TextAlignmentRole)
            return index.column() >= 2 && index.column() != 6 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        return textsOf(*d).value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? kHeadings.value(section) : QVariant();
    }

private:
    const QVector<TDebt>* debts_ = nullptr;
    QVector<int> shown_;
};

TfDebts::TfDebts(TSession& Session, QWidget* parent) : QDialog(parent), session_(Session)
{
    setWindowTitle("Долги");
    auto* layout = new QVBoxLayout(this);
    filter_ = AddFilterField(this, layout, "Найти покупателя: название или ИНН");
    model_ = new TDebtsModel(this);
    list_ = AddListTable(this, layout, model_);
    // The buyer's name takes the spare width, which is why Refresh measures the columns from 1 on.
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    total_ = new QLabel(this);
    total_->setObjectName("Total");
    layout->addWidget(total_);
    auto* buttons = new QHBoxLayout;
    QPushButton* reconciliation = AddRowButton(this, buttons, "bReconciliation", "Акт сверки…");
    QPushButton* send = AddRowButton(this, buttons, "bSend", "Отправить покупателю");
    QPushButton* exported = AddRowButton(this, buttons, "bExport", "Выгрузить таблицу");
    buttons->addStretch();
    QPushButton* close = AddRowButton(this, buttons, "bClose", "Закрыть");
    layout->addLayout(buttons);
    SetupResizableWindow(this, QSize(860, 420));
    connect(filter_, &QLineEdit::textChanged, this, [this] { model_->Show(&debts_, filter_->text()); });
    ConnectGuarded(reconciliation, this, &TfDebts::ReconciliationClick);
    ConnectGuarded(send, this, &TfDebts::SendClick);
    ConnectGuarded(exported, this, &TfDebts::ExportClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where TMadeReconciliation is a complete type: the header only declares it, and the
// unique_ptr needs the whole type to delete it.
TfDebts::~TfDebts() = default;

void TfDebts::Refresh()
{
    TRegister& reg = *session_.Register();
    debts_ = DebtsOf(InvoicesOf(reg.OrderSummaries(), session_.Settings().Vat), reg.Payments(), QDate::currentDate());
    filter_->clear();
    // Clearing a filter that is already empty emits no textChanged, so the new debts are shown
    // explicitly; until then shown_ still holds places of the old list.
    model_->Show(&debts_, QString());
    // Only debts above zero are added, in kopecks: 150000 and -20000 give one owing buyer and a
    // total of 150000, so one buyer's surplus does not lower what the others owe.
    qint64 owed = 0;
    int owing = 0;
    for (const TDebt& d : debts_)
        if (d.Owed() > 0) {
            owed += d.Owed();
            ++owing;
        }
    total_->setText(QString("Должны покупатели: %1, всего %2 руб.").arg(owing).arg(KopecksMoney(owed)));
    for (int c = 1; c < kHeadings.size(); ++c)
        list_->resizeColumnToContents(c);
}

void TfDebts::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    filter_->setFocus();
    QDialog::showEvent(event);
}

void TfDebts::ExportClick()
{
    const QString title = QString("Долги покупателей на %1").arg(FormatShortDate(QDate::currentDate()));
    const QString file = ChooseFileToWrite(this, "Выгрузить таблицу", title + ".ods",
                                           "Таблица OpenDocument (*.ods);;Книга Excel (*.xlsx)");
    if (file.isEmpty())
        return;
    // Sums as numbers the office adds up.
    QVector<QStringList> rows;
    rows.reserve(debts_.size());
    for (const TDebt& d : debts_) {
        QStringList row = textsOf(d);
        // The sums' display texts give way to KopecksText; the other cells go out as the window
        // shows them.
        row[2] = KopecksText(d.invoiced);
        row[3] = KopecksText(d.paid);
        row[4] = KopecksText(d.Owed());
        rows << row;
    }
    WriteTableFile(session_.DocumentsOffice(), file, kHeadings, rows, {2, 3, 4, 5, 7}, title);
    ShowInfo(QString("Таблица выгружена в файл «%1».").arg(file));
}

void TfDebts::ReconciliationClick()
{
    const QModelIndex current = list_->currentIndex();
    // A current row need not be a selected one, so both are checked. The pointer leads into debts_
    // and holds only until the next Refresh.
    const TDebt* debt = model_->At(current.row());
    if (!debt || !list_->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        ShowInfo("Выберите покупателя в списке.");
        return;
    }
    // The period: from the year's beginning to today, unless another was asked for last.
    QDialog ask(this);
    ask.setObjectName("Period");
    ask.setWindowTitle("Акт сверки: период");
    auto* form = new QFormLayout(&ask);
    auto* from = new QDateEdit(from_.isValid() ? from_ : QDate(QDate::currentDate().year(), 1, 1), &ask);
    from->setObjectName("from");
    auto* to = new QDateEdit(to_.isValid() ? to_ : QDate::currentDate(), &ask);
    to->setObjectName("to");
    for (QDateEdit* edit : {from, to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("dd.MM.yyyy");
    }
    form->addRow("С", from);
    form->addRow("По", to);
    auto* buttons = new QDialogButtonBox(&ask);
    buttons->addButton("Сделать акт", QDialogButtonBox::AcceptRole)->setObjectName("bOk");
    buttons->addButton("Отмена", QDialogButtonBox::RejectRole)->setObjectName("bCancel");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    if (ShowModal(ask) != QDialog::Accepted)
        return;
    // Kept once the period is accepted and before the statement is made: a cancel leaves the
    // former period, while a failure below still offers this one next time.
    from_ = from->date();
    to_ = to->date();
    // Made apart and moved into place last: when making it throws, LastReconciliation still holds
    // the previous statement.
    auto made = std::make_unique<payment_work::TMadeReconciliation>(
        payment_work::MakeReconciliation(session_, *debt, from_, to_));
    for (const QString& note : made->notes)
        session_.Note(note);
    LastReconciliation = std::move(made);
}

void TfDebts::SendClick()
{
    if (!LastReconciliation || LastReconciliation->copy.isEmpty()) {
        ShowInfo(LastReconciliation ? "PDF-копия акта сверки не сохранена, отправлять нечего: причина — в журнале "
                                      "главного окна."
                                    : "Сначала сделайте акт сверки («Акт сверки…»): отправляется последний сделанный.");
        return;
    }
    const TLetter letter = payment_work::SendReconciliation(*LastReconciliation, session_.Manager()->Name);
    if (!letter.opened)
        throw AppError(QString("Письмо не открылось: %1").arg(letter.failure));
    // A letter without an address has still opened, so this is a hint to the manager and not an
    // error.
    if (letter.toNobody)
        ShowInfo(QString("У покупателя «%1» нет адреса электронной почты в базе: впишите адрес в письме.")
                     .arg(LastReconciliation->buyer.name));
}
