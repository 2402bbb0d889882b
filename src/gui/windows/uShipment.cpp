/*
 * Records what of a saved order leaves now and then makes the paper for it. Open keeps a copy of
 * the order, fills one row for each product not deleted and runs the dialog; ShipClick reads the
 * rows back, records the shipment and closes the dialog before the paper is attempted. The two
 * methods walk the products separately and have to skip and count them alike, since a row's place
 * is all that ties its box to a product.
 */
#include "windows/uShipment.h"

#include "platform/AppError.h"
#include "platform/Formats.h"
#include "register/Register.h"
#include "session/Session.h"
#include "session/uWorker.h"
#include "shipments/Shipping.h"
#include "windows/ErrorBoundary.h"
#include "windows/PaperMaker.h"
#include "office/Office.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Columns of lines_ in the order of its headings; kColumns is their count.
enum Column { kName, kOrdered, kShipped, kNow, kColumns };
}

TfShipment::TfShipment(TSession& Session, QWidget* parent) : QDialog(parent), session_(Session)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setObjectName("date");
    date_->setCalendarPopup(true);
    date_->setDisplayFormat("dd.MM.yyyy");
    consignee_ = new QLineEdit(this);
    consignee_->setObjectName("consignee");
    consignee_->setPlaceholderText("покупатель");
    basis_ = new QLineEdit(this);
    basis_->setObjectName("basis");
    form->addRow("Дата отгрузки", date_);
    form->addRow("Грузополучатель", consignee_);
    form->addRow("Основание передачи", basis_);
    layout->addLayout(form);
    lines_ = new QTableWidget(0, kColumns, this);
    lines_->setObjectName("Lines");
    lines_->setHorizontalHeaderLabels({"Товар", "Заказано", "Отгружено", "Отгрузить"});
    lines_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    lines_->verticalHeader()->hide();
    layout->addWidget(lines_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ship = AddRowButton(this, buttons, "bShip", "Отгрузить");
    QPushButton* cancel = AddRowButton(this, buttons, "bCancel", "Отмена");
    layout->addLayout(buttons);
    SetupResizableWindow(this, QSize(620, 360));
    ConnectGuarded(ship, this, &TfShipment::ShipClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here and not in the header, where office::Workbook is only declared: destroying LastUpd
// needs the complete type.
TfShipment::~TfShipment() = default;

bool TfShipment::Open(const TOrder& Order)
{
    order_ = Order;
    // The dialog can be opened again, and a shipment left from the previous time would otherwise
    // still be given by Recorded() after a cancel.
    recorded_.reset();
    setWindowTitle(QString("Отгрузка по заказу № %1").arg(Order.Code));
    const TShipped shipped(session_.Register()->Shipments());
    const QString number = FormatWhole(Order.Number);
    date_->setDate(QDate::currentDate());
    // Left empty on purpose: the placeholder names the buyer, and an empty consignee is what gets
    // recorded unless one is typed.
    consignee_->clear();
    basis_->setText(QString("Договор № %1 от %2").arg(Order.Code, FormatShortDate(Order.Date)));
    lines_->setRowCount(0);
    int line = 0;
    for (const TProduct& p : Order.GetProducts()) {
        if (p.Deleted())
            continue;
        const int row = line++;
        const qint64 done = shipped.Of(Order.Code, number, row + 1);
        lines_->insertRow(row);
        const auto text = [&](int column, const QString& value) {
            auto* item = new QTableWidgetItem(value);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (column != kName)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lines_->setItem(row, column, item);
        };
        text(kName, p.Name);
        text(kOrdered, FormatWhole(p.Amount) + " " + p.Measure);
        text(kShipped, FormatWhole(done));
        auto* now = new QSpinBox(lines_);
        // Signed 64-bit arithmetic lets the difference go below zero before it is cut off: 10
        // ordered and 4 shipped leave 6, while 10 ordered and 12 shipped give -2 and so 0.
        const int left = int(std::max<qint64>(0, qint64(p.Amount) - done));
        // The upper bound keeps the manager from shipping more than was left when the dialog
        // opened; the whole remainder is offered at first.
        now->setRange(0, left);
        now->setValue(left);
        lines_->setCellWidget(row, kNow, now);
    }
    return ShowModal(*this) == QDialog::Accepted && recorded_.has_value();
}

void TfShipment::ShipClick()
{
    TShipment s;
    s.date = date_->date();
    s.orderCode = order_.Code;
    s.orderNumber = FormatWhole(order_.Number);
    s.consignee = consignee_->text().trimmed();
    s.basis = basis_->text().trimmed();
    s.recordedAt = QDateTime::currentDateTime();
    // 0 stands for no manager in the session.
    s.recordedBy = session_.Manager() ? int(session_.Manager()->Number) : 0;
    int line = 0;
    for (const TProduct& p : order_.GetProducts()) {
        if (p.Deleted())
            continue;
        auto* now = qobject_cast<QSpinBox*>(lines_->cellWidget(line, kNow));
        ++line;
        if (now && now->value() > 0)
            s.lines << TShipment::Line{line, p.Article, p.Name, quint32(now->value()), p.Measure};
    }
    // The register's own copy is kept, since the number in the message and the paper comes from
    // it. If this call throws, accept() is not reached and the dialog stays open with what was
    // typed.
    recorded_ = session_.Register()->RecordShipment(s);
    accept();
    const QString done =
        QString("Отгрузка № %1 от %2 записана.").arg(recorded_->number).arg(FormatShortDate(recorded_->date));
    // The shipment stands whatever becomes of its paper.
    try {
        // Only an AppError is turned into a message here; it begins with the words that the
        // shipment is recorded, so the manager does not ship the same goods twice.
        LastUpd = MakeUpd(session_, order_, *recorded_);
    } catch (const AppError& e) {
        ShowError(done + " УПД не сделан: " + e.text());
        return;
    }
    ShowInfo(done);
}
