#pragma once

#include "orders/uOrder.h"
#include "shipments/Shipment.h"

#include <QDialog>

#include <memory>
#include <optional>

class QDateEdit;
class QLineEdit;
class QTableWidget;
class TSession;
namespace office {
class Workbook;
}

// "Отгрузить": what of a saved order leaves now (what is left of every line, by default), when,
// to whom (the buyer, unless another consignee is typed) and on what basis (the order's contract).
class TfShipment : public QDialog {
    Q_OBJECT
public:
    explicit TfShipment(TSession& Session, QWidget* parent = nullptr);
    ~TfShipment() override;

    // Shows the order's lines with what is left of each; true when a shipment was recorded (it is
    // then Recorded()). Raises AppError when the register cannot be read.
    bool Open(const TOrder& Order);
    const std::optional<TShipment>& Recorded() const { return recorded_; }
    // The УПД made of the shipment recorded, left open for the manager.
    std::unique_ptr<office::Workbook> LastUpd;

    void ShipClick();

private:
    TSession& session_;
    TOrder order_;
    std::optional<TShipment> recorded_;
    QDateEdit* date_;
    QLineEdit* consignee_;
    QLineEdit* basis_;
    QTableWidget* lines_;
};
