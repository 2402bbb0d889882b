/*
 * Shows the register's buyers in a filtered table and lets the manager edit, merge or remove them.
 * The table works on buyers_, a copy read by Refresh, and the model's rows lead to indexes in it.
 * Nothing is loaded by the constructor or showEvent, so Refresh has to be called to fill the list.
 * Each action passes on the row number with the row's texts as read, then refreshes, since row
 * numbers may have changed.
 */
#include "windows/uBuyers.h"

#include "register/BuyerChanges.h"
#include "register/Register.h"
#include "session/Session.h"
#include "windows/BuyersModel.h"
#include "windows/ErrorBoundary.h"
#include "windows/WindowStyle.h"
#include "windows/uAddCompany.h"
#include "windows/uError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TfBuyers::TfBuyers(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent)
    : QDialog(parent), session_(Session), companyDialog_(std::move(CompanyDialog))
{
    setWindowTitle("Покупатели");
    auto* layout = new QVBoxLayout(this);
    filter_ = AddFilterField(this, layout, "Найти покупателя: имя, ИНН, КПП, город или телефон");
    model_ = new TBuyersModel(this);
    // Several at once: two records are merged.
    list_ = AddListTable(this, layout, model_, true);
    // The 0 only fills the place of column 0, which stretches over the remaining width; the loop
    // starts at 1.
    const int widths[] = {0, 100, 90, 130, 130};
    for (int column = 1; column < 5; ++column)
        list_->setColumnWidth(column, widths[column]);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    count_ = new QLabel(this);
    layout->addWidget(count_);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) { return AddRowButton(this, buttons, name, text); };
    QPushButton* edit = button("bEdit", "Изменить");
    QPushButton* merge = button("bMerge", "Объединить");
    QPushButton* remove = button("bRemove", "Удалить");
    buttons->addStretch();
    QPushButton* close = button("bClose", "Закрыть");
    layout->addLayout(buttons);
    SetupResizableWindow(this, QSize(820, 460));
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The model is given the address of buyers_ and the indexes that match the filter, so both
        // must come from the same reading.
        model_->Show(&buyers_, buyers_.Filter(text));
        ShowCount();
    });
    connect(list_, &QTableView::doubleClicked, this, [this] { Guarded([this] { EditClick(); }); });
    ConnectGuarded(edit, this, &TfBuyers::EditClick);
    ConnectGuarded(merge, this, &TfBuyers::MergeClick);
    ConnectGuarded(remove, this, &TfBuyers::RemoveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfBuyers::~TfBuyers() = default;

void TfBuyers::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    filter_->setFocus();
    QDialog::showEvent(event);
}

void TfBuyers::Refresh()
{
    // Replaced before filtering, because indexes into the old copy mean nothing in the new one.
    // The filter text is applied again, so the view stays narrowed after an action.
    buyers_ = session_.Register()->Buyers();
    model_->Show(&buyers_, buyers_.Filter(filter_->text()));
    ShowCount();
}

void TfBuyers::ShowCount() { count_->setText(QString("Показано покупателей: %1").arg(model_->rowCount({}))); }

QVector<int> TfBuyers::Selected(int Wanted)
{
    QVector<int> chosen;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        if (model_->At(index.row()) >= 0)
            chosen << model_->At(index.row());
    // The selection model promises no order, so sorting makes the two records of a merge appear in
    // the order of buyers_.
    std::sort(chosen.begin(), chosen.end());
    // Any other number of rows is reported here, so callers just stop on an empty result.
    if (chosen.size() != Wanted) {
        ShowInfo(Wanted == 1 ? QString("Выберите одного покупателя в списке.")
                             : QString("Выберите в списке две записи одной компании (с клавишей Ctrl)."));
        return {};
    }
    return chosen;
}

void TfBuyers::EditClick()
{
    const QVector<int> chosen = Selected(1);
    if (chosen.isEmpty())
        return;
    const int buyer = chosen.front();
    companyDialog_().OpenForEdit(buyers_.At(buyer), buyers_.RowNumber(buyer), buyers_.Row(buyer));
    // Runs after a cancelled edit too, since the dialog's result is not looked at.
    Refresh();
}

void TfBuyers::MergeClick()
{
    const QVector<int> chosen = Selected(2);
    if (chosen.isEmpty())
        return;
    // Two records of one company can carry the same label; the row numbers tell them apart.
    const QStringList labels{buyers_.Label(chosen[0]) + " (строка " + QString::number(buyers_.RowNumber(chosen[0])) + ")",
                             buyers_.Label(chosen[1]) + " (строка " + QString::number(buyers_.RowNumber(chosen[1])) + ")"};
    const int kept = AskChoice("Какую запись оставить? Заказы другой будут отнесены к ней, а другая запись удалена.",
                               labels);
    if (kept < 0)
        return;
    // kept is 0 or 1, so 1 - kept is the other record: choosing the second keeps chosen[1] and
    // drops chosen[0].
    const int keptBuyer = chosen[kept], droppedBuyer = chosen[1 - kept];
    const int moved = MergeBuyers(*session_.Register(), buyers_.RowNumber(keptBuyer), buyers_.Row(keptBuyer),
                                  buyers_.RowNumber(droppedBuyer), buyers_.Row(droppedBuyer));
    // Must come before Refresh: keptBuyer is an index into the copy read before the merge.
    ShowInfo(QString("Записи объединены: осталась «%1», к ней отнесено заказов: %2.")
                 .arg(buyers_.Label(keptBuyer))
                 .arg(moved));
    Refresh();
}

void TfBuyers::RemoveClick()
{
    const QVector<int> chosen = Selected(1);
    if (chosen.isEmpty())
        return;
    const int buyer = chosen.front();
    // Anything but a clear Yes leaves the register untouched.
    if (AskYesNo(QString("Удалить покупателя «%1» из базы данных?").arg(buyers_.Label(buyer)), TAnswer::No) !=
        TAnswer::Yes)
        return;
    RemoveBuyer(*session_.Register(), buyers_.RowNumber(buyer), buyers_.Row(buyer));
    Refresh();
}
