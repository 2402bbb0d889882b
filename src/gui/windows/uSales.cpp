/*
 * Turns the register's orders and payments into a sales report for a chosen period and grouping,
 * shown as a chart, a table and a line of totals. Refresh has to run first: it fills facts_ and
 * payments_, and then PeriodChosen sets the two dates and Show builds report_ from them. Later
 * changes of period, date or grouping work on what was already read and end in Show. The export
 * writes the rows of report_, and the picture is taken of the chart on the screen, so both files
 * hold what the window shows.
 */
#include "windows/uSales.h"

#include "document_generation/TableFile.h"
#include "payments/Balances.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "session/uWorker.h"
#include "windows/ErrorBoundary.h"
#include "windows/Modal.h"
#include "windows/SalesChart.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Indexed by the grouping's number, so the order has to be that of sales::Grouping and of the
// items in grouping_.
const QStringList kFirstHeading = {"Месяц", "Менеджер", "Покупатель", "Товар"};

QStandardItem* number(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

TfSales::TfSales(TSession& Session, QWidget* parent) : QDialog(parent), session_(Session)
{
    setWindowTitle("Продажи");
    auto* layout = new QVBoxLayout(this);
    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel("Период:", this));
    period_ = new QComboBox(this);
    period_->setObjectName("Period");
    // The position of an item is its meaning in PeriodChosen: 0 to 3 are cast to sales::Period, 4
    // takes the dates of all orders, and the last one leaves the dates as typed. The date handler
    // finds that last item by count() - 1, so a new item must not be put after it.
    period_->addItems({"Этот месяц", "Прошлый месяц", "Квартал", "Год", "Все заказы", "Свои даты"});
    choices->addWidget(period_);
    from_ = new QDateEdit(this);
    from_->setObjectName("From");
    to_ = new QDateEdit(this);
    to_->setObjectName("To");
    for (QDateEdit* d : {from_, to_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd.MM.yyyy");
    }
    choices->addWidget(new QLabel("с", this));
    choices->addWidget(from_);
    choices->addWidget(new QLabel("по", this));
    choices->addWidget(to_);
    choices->addSpacing(16);
    choices->addWidget(new QLabel("Группировать:", this));
    grouping_ = new QComboBox(this);
    grouping_->setObjectName("Grouping");
    // The index is cast straight to sales::Grouping and also picks the heading from kFirstHeading;
    // the three orders have to agree.
    grouping_->addItems({"по месяцам", "по менеджерам", "по покупателям", "по товарам"});
    choices->addWidget(grouping_);
    choices->addStretch();
    layout->addLayout(choices);

    chartView_ = new QChartView(this);
    chartView_->setObjectName("Chart");
    chartView_->setRenderHint(QPainter::Antialiasing);
    table_ = new QTableView(this);
    table_->setObjectName("Table");
    model_ = new QStandardItemModel(this);
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(chartView_);
    split->addWidget(table_);
    split->setChildrenCollapsible(false);
    chartView_->setMinimumHeight(260);
    table_->setMinimumHeight(120);
    split->setSizes({380, 170});
    layout->addWidget(split, 1);
    total_ = new QLabel(this);
    total_->setObjectName("Total");
    layout->addWidget(total_);

    auto* buttons = new QHBoxLayout;
    QPushButton* exportTable = AddRowButton(this, buttons, "bExport", "Выгрузить");
    QPushButton* picture = AddRowButton(this, buttons, "bPicture", "Сохранить картинку");
    buttons->addStretch();
    QPushButton* close = AddRowButton(this, buttons, "bClose", "Закрыть");
    layout->addLayout(buttons);
    SetupResizableWindow(this, QSize(860, 640));

    // Connected after the boxes are filled: adding the first items to an empty combo box changes
    // its index, and the slot would otherwise run before the orders were read.
    connect(period_, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { PeriodChosen(); }); });
    for (QDateEdit* d : {from_, to_})
        connect(d, &QDateEdit::dateChanged, this, [this] {
            // A date typed by hand is a period of the manager's own.
            const QSignalBlocker quiet(period_);
            // With the signal blocked, moving to the last item does not run PeriodChosen, so the
            // report is built once for a typed date, by the Show below.
            period_->setCurrentIndex(period_->count() - 1);
            Guarded([this] { Show(); });
        });
    connect(grouping_, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { Show(); }); });
    ConnectGuarded(exportTable, this, &TfSales::ExportClick);
    ConnectGuarded(picture, this, &TfSales::PictureClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfSales::~TfSales() = default;

void TfSales::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    QDialog::showEvent(event);
}

void TfSales::Refresh()
{
    // Without a manager the number is -1 and the name empty; the pair is compared with readFor_ to
    // notice that another manager is at work.
    const int own = session_.Manager() ? int(session_.Manager()->Number) : -1;
    const QString ownName = session_.Manager() ? session_.Manager()->Name : QString();
    // The register hands out the rows it kept: what was read of them stands, and only the orders
    // saved or deleted since are read (another manager's save at 100,000 rows read them all).
    const QVector<QStringList> rows = session_.Register()->OrderRows();
    const bool sameManager = own == readFor_.first && ownName == readFor_.second;
    // The short way: with the same manager and rows the follower accepts as those it followed,
    // facts_ stands as it is. Payments are still read, since they can change while the orders do
    // not.
    if (follower_ && sameManager && follower_->Follows(rows)) {
        payments_ = session_.Register()->Payments();
        PeriodChosen();
        return;
    }
    // The buyers are read again with the orders: a buyer corrected since tells the orders apart anew.
    const TBuyerList buyers = session_.Register()->Buyers();
    if (!follower_ || !sameManager || !buyers.SameAs(buyersRead_)) {
        // The follower is bound to the name and the buyers it was made with, so a change of either
        // needs a new one. Its function knows one name only: the manager's own number gives
        // ownName, any other an empty string.
        follower_ = std::make_unique<sales::TFollower>(
            [own, ownName](int number) { return number == own ? ownName : QString(); }, buyers);
        readFor_ = {own, ownName};
        buyersRead_ = buyers;
    }
    // Follow comes after the follower has been settled, and PeriodChosen last, because "Все
    // заказы" takes its dates from the new facts_.
    facts_ = follower_->Follow(rows);
    payments_ = session_.Register()->Payments();
    PeriodChosen();
}

void TfSales::PeriodChosen()
{
    // "Свои даты" is index 5 and matches neither branch, so from and to keep the dates already in
    // the fields.
    const int chosen = period_->currentIndex();
    QDate from = from_->date(), to = to_->date();
    if (chosen < 4) {
        std::tie(from, to) = sales::PeriodOf(static_cast<sales::Period>(chosen), QDate::currentDate());
    } else if (chosen == 4) {
        // With no dated order to go by, the period becomes today alone.
        from = facts_.first.isValid() ? facts_.first : QDate::currentDate();
        to = facts_.last.isValid() ? facts_.last : QDate::currentDate();
    }
    {
        // Both fields are silenced while they are set. Their handler would take the first setDate
        // for a typed date, switch the period to "Свои даты" and draw a report from one new and
        // one old date.
        const QSignalBlocker quietFrom(from_), quietTo(to_);
        from_->setDate(from);
        to_->setDate(to);
    }
    Show();
}

QString TfSales::Reversed() const
{
    // Equal dates are a valid period of one day.
    if (from_->date() <= to_->date())
        return QString();
    return QString("Период задан наоборот: дата «с» (%1) позже даты «по» (%2). Исправьте даты.")
        .arg(FormatShortDate(from_->date()), FormatShortDate(to_->date()));
}

void TfSales::Show()
{
    const auto by = static_cast<sales::Grouping>(grouping_->currentIndex());
    // Kept as a member because ExportClick writes these rows without building them again.
    report_ = sales::Build(facts_, from_->date(), to_->date(), by);
    // A chart made anew: one changed in place keeps labels of the axes it had. Its title says
    // what it holds, in the window and in the picture saved of it.
    QChart* before = chartView_->chart();
    QChart* chart = DrawSales(report_, by);
    chart->setTitle(sales::ReportTitle(from_->date(), to_->date(), by));
    chartView_->setChart(chart);
    // setChart hands the previous chart back to the caller, so it is deleted here, and only after
    // the view has let go of it.
    delete before;
    // clear() removes the columns together with the rows, which is why the headings are set again
    // here and the stretching of the first column after the rows.
    model_->clear();
    model_->setHorizontalHeaderLabels({kFirstHeading.value(int(by)), "Заказов", "Количество", "Сумма, руб."});
    for (const sales::TRow& row : report_.rows)
        model_->appendRow({new QStandardItem(row.label), number(FormatWhole(row.orders)),
                           number(FormatGeneral(row.quantity)), number(FormatMoney(row.sum))});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Beside what was invoiced, what came in: the money of the period, whatever invoice it paid.
    QString total = QString("За период: заказов %1, сумма %2 руб.; поступило оплат %3 руб.")
                        .arg(FormatWhole(report_.orders), FormatMoney(report_.sum),
                             KopecksMoney(PaidBetween(payments_, from_->date(), to_->date())));
    // This count belongs to all the rows read, not to the period: a row whose date cannot be read
    // fits no period.
    if (facts_.unreadable > 0)
        total += QString(" Строк заказов, в которых не прочитать дату, количество или цену: %1 (не учтены).")
                     .arg(facts_.unreadable);
    // For reversed dates the explanation replaces the whole line, figures included; the chart and
    // the table have been built by then all the same.
    if (const QString reversed = Reversed(); !reversed.isEmpty())
        total = reversed;
    total_->setText(total);
}

QString TfSales::Title() const
{
    // Read from the fields rather than from report_; the two agree because each change of a field
    // leads to Show.
    return sales::ReportTitle(from_->date(), to_->date(), static_cast<sales::Grouping>(grouping_->currentIndex()));
}

void TfSales::ExportClick()
{
    // Checked before a file is asked for, so that no file is named after a period that does not
    // exist.
    if (const QString reversed = Reversed(); !reversed.isEmpty()) {
        ShowInfo(reversed);
        return;
    }
    // The file says which period and grouping it holds: in its name and in its first row.
    const QString file = ChooseFileToWrite(this, "Выгрузить таблицу", Title().replace(',', "") + ".ods",
                                           "Таблица OpenDocument (*.ods);;Книга Excel (*.xlsx)");
    if (file.isEmpty())
        return;
    QVector<QStringList> rows;
    for (const sales::TRow& row : report_.rows)
        rows << QStringList{row.label, FormatWhole(row.orders), FormatGeneral(row.quantity), FormatGeneral(row.sum)};
    // The totals come from report_ and are not added up from the rows, so the file repeats the
    // figures of the window.
    rows << QStringList{"Итого", FormatWhole(report_.orders), FormatGeneral(report_.quantity), FormatGeneral(report_.sum)};
    const auto by = static_cast<int>(grouping_->currentIndex());
    // Column 0 is the label; 1, 2 and 3 are orders, quantity and sum. Title() goes along as the
    // text of the first row.
    WriteTableFile(session_.DocumentsOffice(), file, {kFirstHeading.value(by), "Заказов", "Количество", "Сумма, руб."},
                   rows, {1, 2, 3}, Title());
    ShowInfo(QString("Таблица выгружена в файл «%1».").arg(file));
}

void TfSales::PictureClick()
{
    if (const QString reversed = Reversed(); !reversed.isEmpty()) {
        ShowInfo(reversed);
        return;
    }
    const QString file = ChooseFileToWrite(this, "Сохранить картинку", Title().replace(',', "") + ".png",
                                           "Рисунок PNG (*.png)");
    if (file.isEmpty())
        return;
    // Written whole under its name, or not at all.
    QSaveFile out(file);
    // The order matters: the image goes to a temporary file, and commit() alone puts it under the
    // chosen name. If opening or saving fails, commit() is not reached, and a file already there
    // keeps its contents. grab() takes the view at its present size on the screen.
    if (!out.open(QIODevice::WriteOnly) || !chartView_->grab().save(&out, "PNG") || !out.commit())
        throw AppError(QString("Не удалось записать рисунок «%1»: нет прав на запись в папку или нет места на диске.")
                           .arg(file));
    ShowInfo(QString("Картинка сохранена в файл «%1».").arg(file));
}
