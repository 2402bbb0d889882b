#pragma once

#include "register/BuyerSearch.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableView;
class TBuyersModel;
class TSession;
class TfAddCompany;

// "Покупатели": the register's buyers, found by name, INN, KPP, city or phone; one corrected,
// two records of one company merged, one without orders removed.
class TfBuyers : public QDialog {
    Q_OBJECT
public:
    TfBuyers(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent = nullptr);
    ~TfBuyers() override;

    // Reads the buyers anew; raises AppError when the register cannot be read.
    void Refresh();

    void EditClick();
    void MergeClick();
    void RemoveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The selected buyers' places in the list, top down; said when fewer than Wanted are.
    QVector<int> Selected(int Wanted);
    void ShowCount();

    TSession& session_;
    std::function<TfAddCompany&()> companyDialog_;
    TBuyerList buyers_;
    TBuyersModel* model_;
    QLineEdit* filter_;
    QTableView* list_;
    QLabel* count_;
};
