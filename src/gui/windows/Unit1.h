#pragma once

#include <memory>
#include <QWidget>

class TSession;
class TfAddCompany;
class TfCreateOrder;
class TfOrders;
class TfEditParam;
class TfProducts;
class TfSales;
class TfBuyers;
class TfDebts;

namespace Ui {
class TfMain;
}

// The main window: the seller and the manager of this run, and the three working windows, which
// it makes on first use and owns. Creating it starts the run: the settings are read, and the
// register opens behind the window.
class TfMain : public QWidget {
    Q_OBJECT
public:
    explicit TfMain(TSession& Session, QWidget* parent = nullptr);
    ~TfMain() override;

    void FormCreate();
    void FormClose();
    void addCompanyClick();
    void Button2Click();
    // "Заказы": the saved orders, to open again or to make their papers again.
    void OrdersClick();
    void Button3Click();
    // "Товары": the catalogue of goods.
    void ProductsClick();
    // "Продажи": what the orders sold, by period, manager, buyer and product.
    void SalesClick();
    // "Покупатели": the buyers, to correct, merge or remove.
    void BuyersClick();
    // "Долги": what each buyer owes.
    void DebtsClick();

    // Whether the register is still opening; tests wait for the end of the opening with
    // WaitForRegister (false when it did not end within the time).
    bool RegisterOpening() const;
    bool WaitForRegister(int ms = 120000);
    // The manager's session ends (a logout, a kill): the window closes as the manager would close
    // it, but no box waits for an answer.
    void EndSession();
    // The settings dialog saved the manager: his name and number take effect at once.
    void ManagerChanged();
    // The company dialog of the run, shared by every window that opens it.
    TfAddCompany& CompanyDialog();
    TfCreateOrder& OrderWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // After a failed start the register is not open: say so instead of opening a window that
    // needs it.
    bool RegisterOpen();
    // Opens the register behind the window.
    void OpenRegister();
    // The opening has ended: the register is in use, or the manager hears why not.
    void RegisterOpened(const QString& error, bool copyOpen);
    // The register's file is damaged: restore the good copy or open it read-only, as the manager
    // chooses; false when he chose neither.
    bool RegisterDamaged(const QString& cause);
    void StartFailed(const QString& cause, bool copyOpen);
    // An order kept as a draft when the last session ended: opened again or dropped, as the
    // manager says.
    void OfferOrderDraft();

    TSession& session_;
    std::unique_ptr<Ui::TfMain> ui;
    bool closed_ = false;
    bool sessionEnding_ = false;
    QString startFailure_;  // why the register did not open at the start
    TfAddCompany* companyDialog_ = nullptr;
    TfCreateOrder* orderWindow_ = nullptr;
    TfOrders* ordersWindow_ = nullptr;
    TfEditParam* settingsDialog_ = nullptr;
    TfProducts* productsWindow_ = nullptr;
    TfSales* salesWindow_ = nullptr;
    TfBuyers* buyersWindow_ = nullptr;
    TfDebts* debtsWindow_ = nullptr;
};
