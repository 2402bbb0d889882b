#pragma once

#include "payments/Debts.h"

#include <QDate>
#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QTableView;
class TDebtsModel;
class TSession;
namespace payment_work {
struct TMadeReconciliation;
}

// "Долги": what each buyer was invoiced, paid and still owes, the one who owes most first, with
// his oldest unpaid invoice and its age; written to a table file; a buyer's reconciliation
// statement for a period.
class TfDebts : public QDialog {
    Q_OBJECT
public:
    explicit TfDebts(TSession& Session, QWidget* parent = nullptr);
    ~TfDebts() override;

    // Reads the orders and payments anew; raises AppError when the register cannot be read.
    void Refresh();

    void ExportClick();
    void ReconciliationClick();
    // "Отправить покупателю": the statement made last, in a new letter to its buyer.
    void SendClick();
    // The statement made last, left open for the manager.
    std::unique_ptr<payment_work::TMadeReconciliation> LastReconciliation;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSession& session_;
    QVector<TDebt> debts_;
    TDebtsModel* model_;
    QLineEdit* filter_;
    QTableView* list_;
    QLabel* total_;
    QDate from_, to_;  // the period asked for last
};
