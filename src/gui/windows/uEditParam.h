#pragma once

#include <memory>
#include <QDialog>

#include <functional>

class TParam;
class TSession;
class TfAddCompany;

namespace Ui {
class TfEditParam;
}

// The settings dialog: the manager's name and number, the seller's data, and the reset of all
// settings to the built-in defaults.
class TfEditParam : public QDialog {
    Q_OBJECT
public:
    // CompanyDialog gives the run's company dialog, in which the seller is edited.
    TfEditParam(TSession& Session, std::function<TfAddCompany&()> CompanyDialog, QWidget* parent = nullptr);
    ~TfEditParam() override;

    void FormShow();
    void FillFields();
    // False when the number is not a whole number (reported; the name is taken all the same).
    bool ApplyFields();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button7Click();

signals:
    // The manager's name and number in the settings changed (saved, or reset to the defaults).
    void managerChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TParam& param_;
    std::function<TfAddCompany&()> companyDialog_;
    std::unique_ptr<Ui::TfEditParam> ui;
};
