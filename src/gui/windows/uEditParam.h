#pragma once

#include <memory>
#include <QDialog>

#include "orders/Vat.h"

#include <functional>

class TParam;
class TSession;
class TfAddCompany;

namespace Ui {
class TfEditParam;
}

// The settings dialog: the manager's name and number, the seller's data and VAT, the register in
// use (a workbook or a server, checked on request; a change is in force at the next start), and
// the reset of all settings to the built-in defaults.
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
    // The manager's fields or the seller differ from what the files hold.
    bool Unsaved() const;
    // "Сохранить": false when a field was refused (said).
    bool SaveFields();
    // Asks "Сохранить изменения?" when something is unsaved; false when the manager cancels or
    // the save was refused. "Нет" takes back what the files hold.
    bool ResolveUnsaved();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button7Click();
    // "Выбрать…": a workbook file for the register.
    void ChooseWorkbookClick();
    // "Проверить соединение": what the register chosen in the dialog is, in words.
    void CheckRegisterClick();

    void reject() override;

signals:
    // The manager's name and number, or the seller, in the settings changed (saved, applied, or
    // reset to the defaults).
    void managerChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The check's answer (or a note on the register's place) under the check's button.
    void SayChecked(const QString& Text);
    // The register's place as the dialog shows it, and whether it differs from the settings.
    void FillRegisterPlace();
    bool RegisterPlaceChanged() const;
    // The VAT as the dialog shows it.
    void FillVat();
    TVatSettings ShownVat() const;
    bool VatChanged() const;
    // The lists of positions and units as the settings hold them.
    void FillLists();
    // "Удалить" beside a list: the item chosen goes, unless a buyer or a saved order uses it.
    void RemoveListItemClick(bool Position);

    TSession& session_;
    TParam& param_;
    std::function<TfAddCompany&()> companyDialog_;
    std::unique_ptr<Ui::TfEditParam> ui;
};
