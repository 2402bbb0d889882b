#include "windows/uOrders.h"

#include "office/Office.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "register/uCompany.h"
#include "session/Session.h"
#include "windows/ErrorBoundary.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

TfOrders::TfOrders(TSession& Session, QWidget* parent) : QDialog(parent), session_(Session)
{
    setWindowTitle("Заказы");
    auto* layout = new QVBoxLayout(this);
    filter_ = new QLineEdit(this);
    filter_->setObjectName("Filter");
    filter_->setPlaceholderText("Найти заказ: покупатель, код или дата");
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);
    list_ = new QTreeWidget(this);
    list_->setObjectName("List");
    list_->setHeaderLabels({"№", "Код", "Дата", "Покупатель", "Строк", "Сумма"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    list_->header()->setStretchLastSection(false);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* open = button("bOpen", "Открыть");
    QPushButton* score = button("bScore", "Сформировать счёт");
    QPushButton* contract = button("bContract", "Создать договор");
    buttons->addStretch();
    QPushButton* close = button("bClose", "Закрыть");
    layout->addLayout(buttons);
    SetupResizableWindow(this, QSize(720, 420));
    connect(filter_, &QLineEdit::textChanged, this, &TfOrders::ShowOrders);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { OpenClick(); }); });
    ConnectGuarded(open, this, &TfOrders::OpenClick);
    ConnectGuarded(score, this, &TfOrders::ScoreClick);
    ConnectGuarded(contract, this, &TfOrders::ContractClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfOrders::~TfOrders() = default;

void TfOrders::Refresh()
{
    chosen_.reset();
    rows_ = session_.Register()->OrderRows();
    orders_ = SummarizeOrders(rows_);
    filter_->clear();
    ShowOrders();
}

void TfOrders::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    filter_->setFocus();
    QDialog::showEvent(event);
}

void TfOrders::ShowOrders()
{
    list_->clear();
    QList<QTreeWidgetItem*> items;
    for (const TOrderSummary& o : FilterOrders(orders_, filter_->text())) {
        auto* item = new QTreeWidgetItem(
            {o.Number, o.Code, o.Date, o.Buyer, FormatWhole(o.Lines),
                                 o.TotalKnown ? FormatMoney(o.Total) : QStringLiteral("не читается")});
        item->setData(0, Qt::UserRole, o.Number);
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    list_->addTopLevelItems(items);
    if (!items.isEmpty())
        list_->setCurrentItem(items.front());
    for (int c : {0, 1, 2, 4, 5})
        list_->resizeColumnToContents(c);
}

bool TfOrders::Selected(TOrder& order)
{
    const QTreeWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) {
        ShowInfo("Выберите заказ в списке.");
        return false;
    }
    order = OrderFromRows(rows_, item->text(1), item->data(0, Qt::UserRole).toString());
    return true;
}

void TfOrders::OpenClick()
{
    TOrder order;
    if (!Selected(order))
        return;
    chosen_ = std::make_unique<TOrder>(order);
    accept();
}

void TfOrders::ScoreClick() { MakePapers(TPaper::Score); }

void TfOrders::ContractClick() { MakePapers(TPaper::Contract); }

void TfOrders::MakePapers(TPaper paper)
{
    TOrder order;
    if (!Selected(order))
        return;
    TCompany buyer;
    MakePaper(session_, order, buyer, paper, LastScore, LastContract);
}
