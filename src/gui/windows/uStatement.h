#pragma once

#include "session/PaymentWork.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class TSession;
class TfAddCompany;

// A bank statement before anything of it is recorded: every payment, the invoice found for it and
// why, what is left; the manager changes any match, adds a payer who is no buyer, and "Провести"
// records it all.
class TfStatement : public QDialog {
    Q_OBJECT
public:
    TfStatement(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent = nullptr);
    ~TfStatement() override;

    // Reads and matches the statement at Path; raises AppError naming the file and what is wrong
    // (the window then stays closed).
    void Load(const QString& Path);
    // What "Провести" said, once it recorded; empty before.
    const QString& Done() const { return done_; }

    void AssignClick();
    void AddBuyerClick();
    void RecordClick();

private:
    void ShowPlan();
    void ShowItem(int Item);
    // The item of the selected row; -1 for none.
    int Selected() const;

    TSession& session_;
    std::function<TfAddCompany&()> companyDialog_;
    QString path_;
    payment_work::TPrepared prepared_;
    QString done_;
    QLabel* summary_;
    QTreeWidget* list_;
};
