/*
 * Each call goes straight to one wrapped register, and its result or exception comes back
 * unchanged. The wrapper holds no rows, counter or action depth of its own, so work done through
 * it and work done directly on the wrapped register act on the same state. An override in a
 * derived class is met only by callers that hold the wrapper: when the wrapped register calls one
 * of its own methods, it doesn't come back here.
 */
#pragma once

#include "register/Register.h"

// A register that passes every call to another: a test's register overrides only the calls whose
// answer it changes (an outcome lost, a save stopped half-way) and stays the real one otherwise.
class ForwardingRegister : public TRegister {
public:
    // Only a reference is kept, so Inner must outlive this object.
    explicit ForwardingRegister(TRegister& Inner) : inner_(Inner) {}

    qint32 AppendBuyer(const TCompany& Buyer) override { return inner_.AppendBuyer(Buyer); }
    QVector<QStringList> BuyerRows() override { return inner_.BuyerRows(); }
    // Before goes on untouched, so a stale row is judged against the rows of inner_.
    void SetBuyerRow(qint32 Row, const QStringList& Before, const QStringList& After) override
    {
        inner_.SetBuyerRow(Row, Before, After);
    }
    void PointOrders(const QVector<QPair<QString, QString>>& Orders, const TBuyerRef& Buyer) override
    {
        inner_.PointOrders(Orders, Buyer);
    }
    qint32 LastOrderNumber() override { return inner_.LastOrderNumber(); }
    qint32 TakeOrderNumber() override { return inner_.TakeOrderNumber(); }
    qint32 GiveBackOrderNumber() override { return inner_.GiveBackOrderNumber(); }
    void WriteOrderRows(const QVector<QStringList>& Rows) override { inner_.WriteOrderRows(Rows); }
    QVector<QStringList> OrderRows() override { return inner_.OrderRows(); }
    QVector<TOrderSummary> OrderSummaries() override { return inner_.OrderSummaries(); }
    void DeleteOrderRows(const QString& Code, const QString& Number) override { inner_.DeleteOrderRows(Code, Number); }
    QVector<QStringList> ProductRows() override { return inner_.ProductRows(); }
    catalogue::TRows Catalogue() override { return inner_.Catalogue(); }
    void PutProducts(const QVector<QStringList>& Rows) override { inner_.PutProducts(Rows); }
    void RemoveProducts(const QStringList& Keys) override { inner_.RemoveProducts(Keys); }
    void ChangeCatalogue(const CatalogueChanges& Make) override { inner_.ChangeCatalogue(Make); }
    QVector<QStringList> HoldOrder(const QString& Code, const QString& Number) override
    {
        return inner_.HoldOrder(Code, Number);
    }
    QVector<TPayment> Payments() override { return inner_.Payments(); }
    void PutPayments(const QVector<TPayment>& Parts, const QString& Removed) override { inner_.PutPayments(Parts, Removed); }
    void HoldPayments() override { inner_.HoldPayments(); }
    QVector<TShipment> Shipments() override { return inner_.Shipments(); }
    void PutShipment(const TShipment& Shipment) override { inner_.PutShipment(Shipment); }
    void HoldShipments() override { inner_.HoldShipments(); }
    // Nested actions are counted by inner_ alone; an override that swallows one of these three
    // calls leaves its begin and end unpaired there.
    void BeginAction() override { inner_.BeginAction(); }
    void CommitAction() override { inner_.CommitAction(); }
    void CancelAction() override { inner_.CancelAction(); }
    // The parameter hides the type of the same name within the body.
    void SetNotice(Notice Notice) override { inner_.SetNotice(std::move(Notice)); }
    void AnnounceClosing() override { inner_.AnnounceClosing(); }
    void Save() override { inner_.Save(); }
    // Closes the wrapped register itself, for its other users too.
    void Close() override { inner_.Close(); }

protected:
    // Protected, so that an override can still make the real call before or after changing its
    // outcome.
    TRegister& inner_;
};
