#pragma once

#include "orders/OrderJournal.h"
#include "windows/PaperMaker.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class TfAddCompany;
class TfPayments;
class TfStatement;
class QTreeView;
class TOrdersModel;
class TSession;
namespace office {
class TextDocument;
class Workbook;
}

// The saved orders, the one saved last first: found by buyer, code or date as one types, opened
// again in the order window, or their papers made again without opening them.
class TfOrders : public QDialog {
    Q_OBJECT
public:
    // CompanyDialog gives the run's company dialog, in which a payer of a statement is added as a
    // buyer.
    TfOrders(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent = nullptr);
    // The same with a company dialog of its own, made when first needed.
    explicit TfOrders(TSession& Session, QWidget* parent = nullptr);
    ~TfOrders() override;

    // Reads the saved orders anew, before the window shows; raises AppError when the register
    // cannot be read (the window then stays closed).
    void Refresh();

    // The order chosen with "Открыть", as saved; taken once, after the window has closed.
    std::unique_ptr<TOrder> TakeChosen() { return std::move(chosen_); }

    // The papers made last, left open for the manager.
    std::unique_ptr<office::Workbook> LastScore;
    std::unique_ptr<office::TextDocument> LastContract;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowOrders();
    // The order of the selected row as saved; false (and said) when no row is selected.
    bool Selected(TOrder& order);
    void OpenClick();
    void ScoreClick();
    void ContractClick();
    // "Отправить покупателю": the order's papers as PDF in a new message to the buyer.
    void SendClick();
    // "Открыть папку": the folder of the order's PDF copies.
    void FolderClick();
    void MakePapers(TPaper paper);
    // "Загрузить выписку": the bank's statement matched, shown and recorded; the list then shows
    // what it paid.
    void StatementClick();
    // "Оплаты": every payment recorded, to add, assign, correct or remove one.
    void PaymentsClick();
    // "Отгрузить": the selected order's goods shipped, all or some of them.
    void ShipClick();
    // What each order is paid, read anew.
    void ShowPayments();

    TSession& session_;
    std::function<TfAddCompany&()> companyDialog_;
    TfStatement* statement_ = nullptr;
    TfPayments* payments_ = nullptr;
    TfAddCompany* ownCompanyDialog_ = nullptr;
    QCheckBox* unpaid_;
    QCheckBox* paidNotShipped_;
    std::unique_ptr<TOrder> chosen_;
    QVector<QStringList> rows_;
    TOrdersModel* model_;
    QLineEdit* filter_;
    QTreeView* list_;
};
