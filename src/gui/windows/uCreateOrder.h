#pragma once

#include "register/BuyerSearch.h"
#include "register/uCompany.h"
#include "windows/PaperMaker.h"
#include "windows/uAddProduct.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class TBuyersModel;
class TSession;
class TfAddCompany;

namespace office {
class TextDocument;
class Workbook;
}

namespace Ui {
class TfCreateOrder;
}

// The two papers of an order.

// The order window: one order for a buyer of the register, its lines, its saves, its papers.
class TfCreateOrder : public QDialog, public TProductHost {
    Q_OBJECT
public:
    // CompanyDialog gives the run's company dialog, in which a new buyer is added.
    TfCreateOrder(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent = nullptr);
    ~TfCreateOrder() override;
    // The next showing opens this saved order (its buyer, date, lines, number and code) instead
    // of a new one; "Сохранить" then replaces its rows.
    void OpenSaved(const TOrder& Order);
    // The next showing opens an order kept as a draft at a session's end, unsaved.
    void OpenDraft(const TOrder& Draft);
    // The manager's session ends (a logout): changes are saved without a question when they can
    // be, else kept as a draft for the next start; the window closes.
    void EndSession();

    void FormShow();
    // False when the window stays open.
    bool FormClose();
    void SetSaved(bool value) override;
    // Whether closing the window would lose something: lines changed, or a saved order's buyer
    // or date chosen anew and not saved.
    bool HoldsChanges() const;
    void MakeDocument(TPaper paper);

    void addClick();
    // Saves the order; false when it was not saved (what was wrong is said).
    bool SaveOrder();
    void Button1Click();
    // "Отправить покупателю" (the order saved first) and "Открыть папку" of its PDF copies.
    void SendClick();
    void FolderClick();
    void Button2Click();
    void Button3Click();
    void Button8Click();
    void Button9Click();
    void bAddProductClick();
    void bEditProductClick();
    void bDeleteProductClick();

    TOrder& Order() override { return *CurrentOrder; }
    void AppendRow(int line, const QStringList& texts) override;
    int SelectedLine() override;
    void ReplaceSelectedRow(const QStringList& texts) override;

    std::unique_ptr<TOrder> CurrentOrder;
    std::unique_ptr<TCompany> CurrentBuyer;
    bool Saved = true;
    // The papers last made in this showing, still open in the office; kept so that they can be
    // checked.
    std::unique_ptr<office::Workbook> LastScore;
    std::unique_ptr<office::TextDocument> LastContract;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillCompanies();
    TBuyerList buyers_;           // every buyer, as the register gave them
    TBuyersModel* buyersModel_;   // those the filter lets through, as the list shows them
    // The buyer chosen in the list (its place in buyers_); -1 for none.
    int ChosenBuyer() const;
    // The row chosen in the list; -1 for none.
    int ChosenRow() const;
    // Chooses the buyer at that place in buyers_ when the list shows it; none for -1.
    void ChooseBuyer(int Buyer);
    void ChooseRow(int Row);
    std::unique_ptr<TOrder> saved_;  // to open at the next showing
    bool draft_ = false;             // saved_ is a draft, not a saved order
    // Why the order shown may not be changed here (another manager's): empty when it may.
    QString readOnly_;
    // Lets the order be changed, or shows it only.
    void SetEditable(bool Editable);
    // "История": the order's changes as the register's trace keeps them.
    void HistoryClick();
    // "Оплаты": the order's payments, to add, assign, correct or remove one.
    void PaymentsClick();
    // "Отгрузить": the saved order's goods shipped, all or some of them.
    void ShipClick();
    QString DraftPath() const;
    // What the buyer pays for it, with the seller's VAT or without.
    QString ToPay(const TOrder& order) const;
    // What is paid of it: "не оплачен", "частично: …", "оплачен", "переплата …".
    QString PaidText(const TOrder& order) const;
    // Saves the window's order when it has lines and a buyer; a refusal goes to the memo.
    bool SaveSilently();
    // The buyers whose names hold what the filter box holds; the chosen one stays chosen.
    void ShowBuyers();
    void MakePapers(TPaper paper);
    int SelectedRow() const;
    // Keeps each column of the line list within its limits when the manager resizes it.
    void ClampColumn(int column, int oldSize, int newSize);

    TSession& session_;
    std::function<TfAddCompany&()> companyDialog_;
    std::unique_ptr<Ui::TfCreateOrder> ui;
    TfAddProduct* productDialog_;
};
