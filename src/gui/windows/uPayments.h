#pragma once

#include "payments/Payment.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTreeWidget;
class TSession;

// "Оплаты": the payments recorded, every part of a bank document a row (those of one order, or
// all); one added by hand, assigned to an invoice, corrected or removed.
class TfPayments : public QDialog {
    Q_OBJECT
public:
    explicit TfPayments(TSession& Session, QWidget* parent = nullptr);
    ~TfPayments() override;

    // Reads the payments anew: those assigned to the order with this code, or all for none.
    // Raises AppError when the register cannot be read.
    void Refresh(const QString& OrderCode = QString());

    void AddClick();
    void AssignClick();
    void EditClick();
    void RemoveClick();

private:
    void ShowPayments();
    // The selected row's payment (its place in payments_); -1 (and said) for none.
    int Selected();
    // The payment as the manager types it, starting from Start; false when he cancelled.
    bool Typed(TPayment& Payment, bool Document, bool Sum);
    // Puts After in place of the parts of Before's document, and reads the payments anew.
    void Change(const QVector<TPayment>& Before, const QVector<TPayment>& After);

    TSession& session_;
    QString order_;  // the order whose payments are shown; empty: all
    QVector<TPayment> payments_;
    QVector<int> shown_;  // the rows' payments
    QCheckBox* unassigned_;
    QLabel* total_;
    QTreeWidget* list_;
};
