#pragma once

#include "platform/Formats.h"
#include "catalogue/Catalogue.h"
#include "register/OrderCounter.h"
#include "register/OrderRow.h"
#include "register/Register.h"
#include "register/RowsByIdentity.h"
#include "register/uCompany.h"

#include <optional>

namespace testing_support {

// A register held in memory and answering as the engines do (the engines' tests compare it with
// them): the rules of orders, sales and the catalogue tested in milliseconds, without an office or
// a server. An action taken back leaves the register as it found it.
class MemoryRegister : public TRegister {
public:
    qint32 AppendBuyer(const TCompany& Buyer) override
    {
        // The first row whose id is empty, as a sheet's first free row, else the one after the last.
        qint32 row = 1;
        while (row <= buyers_.size() && !buyers_[row - 1].value(0).isEmpty())
            ++row;
        const QStringList cells = Buyer.ToRegisterRow(row);
        if (row > buyers_.size())
            buyers_ << cells;
        else
            buyers_[row - 1] = cells;
        return row;
    }
    QVector<QStringList> BuyerRows() override { return buyers_; }
    void SetBuyerRow(qint32 Row, const QStringList& Before, const QStringList& After) override
    {
        if (Row < 1 || Row > buyers_.size() || buyers_[Row - 1] != Before)
            throw AppError(QString("Покупатель «%1» изменён или удалён другим менеджером.").arg(Before.value(1)));
        if (!After.isEmpty()) {
            buyers_[Row - 1] = After;
            return;
        }
        // The rows below move up one; an id that was its row's number stays one.
        buyers_.removeAt(Row - 1);
        for (qint32 r = Row; r <= buyers_.size(); ++r)
            if (buyers_[r - 1].value(0) == QString::number(r + 1))
                buyers_[r - 1][0] = QString::number(r);
    }
    void PointOrders(const QVector<QPair<QString, QString>>& Orders, const TBuyerRef& Buyer) override
    {
        for (QStringList& row : orders_)
            for (const auto& [code, number] : Orders)
                if (order_row::IsOf(row, code, number)) {
                    row[order_row::kBuyer] = Buyer.Name;
                    row[order_row::kBuyerInn] = Buyer.Inn;
                    row[order_row::kBuyerKpp] = Buyer.Kpp;
                }
    }
    qint32 LastOrderNumber() override { return CounterValue(counter_, 0, kPlace); }
    qint32 TakeOrderNumber() override
    {
        const qint32 next = NextOrderNumber(CounterValue(counter_, 0, kPlace), kPlace);
        counter_ = FormatWhole(next);
        return next;
    }
    qint32 GiveBackOrderNumber() override
    {
        const qint32 previous = CounterValue(counter_, 1, kPlace) - 1;
        counter_ = FormatWhole(previous);
        return previous;
    }
    // Every row as wide as an engine keeps it, the buyer's INN and KPP empty on an older row.
    void WriteOrderRows(const QVector<QStringList>& Rows) override
    {
        for (QStringList row : Rows) {
            while (row.size() < order_row::kColumns)
                row << QString();
            orders_ << row;
        }
    }
    QVector<QStringList> OrderRows() override { return orders_; }
    void DeleteOrderRows(const QString& Code, const QString& Number) override
    {
        orders_.removeIf([&](const QStringList& row) { return order_row::IsOf(row, Code, Number); });
    }
    QVector<QStringList> ProductRows() override { return products_.Rows(); }
    void PutProducts(const QVector<QStringList>& Rows) override { products_.Put(Rows); }
    void RemoveProducts(const QStringList& Keys) override { products_.Remove(Keys); }

    QVector<TPayment> Payments() override { return payments_; }
    void PutPayments(const QVector<TPayment>& Parts, const QString& Removed) override
    {
        QVector<QStringList> rows;
        for (const TPayment& p : payments_)
            rows << payment_row::Cells(p);
        QVector<QStringList> put;
        for (const TPayment& p : Parts)
            put << payment_row::Cells(p);
        payment_row::Put(rows, put, Removed);
        payments_ = payment_row::FromRows(rows);
    }

    QVector<TShipment> Shipments() override { return shipment_row::FromRows(shipments_); }
    void PutShipment(const TShipment& Shipment) override
    {
        PutByIdentity(shipments_, shipment_row::Rows(Shipment), Shipment.Identity(), shipment_row::IdentityOf);
    }

    void BeginAction() override
    {
        if (depth_++ == 0)
            before_ = State{buyers_, orders_, counter_, products_, payments_, shipments_};
    }
    void CommitAction() override
    {
        if (depth_ > 0 && --depth_ == 0)
            before_.reset();
    }
    void CancelAction() override
    {
        if (depth_ == 0 || --depth_ > 0 || !before_)
            return;
        buyers_ = before_->buyers;
        orders_ = before_->orders;
        counter_ = before_->counter;
        products_ = before_->products;
        payments_ = before_->payments;
        shipments_ = before_->shipments;
        before_.reset();
    }
    void Save() override {}
    void Close() override {}

    // The counter's text, set as a manager might have typed it.
    QString counter_;

private:
    struct State {
        QVector<QStringList> buyers, orders;
        QString counter;
        catalogue::TRows products;
        QVector<TPayment> payments;
        QVector<QStringList> shipments;
    };
    inline static const QString kPlace = QStringLiteral("счётчик заказов в памяти");
    QVector<QStringList> buyers_, orders_;
    catalogue::TRows products_;
    QVector<TPayment> payments_;
    QVector<QStringList> shipments_;
    int depth_ = 0;
    std::optional<State> before_;
};

}  // namespace testing_support
