#pragma once

#include "windows/ListEntryDialog.h"

#include <memory>
#include <QDialog>

class TCompany;
class TSession;
class TfAddPostRepresentative;
class QLineEdit;

namespace Ui {
class TfAddCompany;
}

// The company dialog: adds a buyer to the register, or edits the seller's own record in memory.
class TfAddCompany : public QDialog, public TListHolder {
    Q_OBJECT
public:
    explicit TfAddCompany(TSession& Session, QWidget* parent = nullptr);
    ~TfAddCompany() override;

    // Opens the dialog modally for a new buyer.
    int OpenForBuyer();
    // Opens the dialog modally on the seller's record (the settings' company).
    int OpenForSeller(const QString& caption);

    void ClearFields();
    // The positions as loaded at start, the open list as wide as its longest item.
    void FillPositions();
    void FormShow();
    void FormShowOwnCompany();
    void clearClick();
    void cancelClick();
    void Button1Click();
    void addClick();
    void EditOwnCompanyClick();

    QComboBox* ExtendedList() override;

    // The entry fields with the company fields they stand for.
    struct Edit {
        QLineEdit* edit;
        QString TCompany::*field;
    };
    QVector<Edit> Edits() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Mode { Buyer, Seller };
    // The texts of the edits into a record, and the selected position; false when none is
    // selected (the edits are taken all the same).
    bool TakeFields(TCompany& company) const;
    void confirmClick();
    // Marks the requisites that fail their checks and asks whether to keep them all the same;
    // true when there is nothing to say or the manager says so.
    bool RequisitesAccepted(const TCompany& company);
    // Takes the marks off (all fields, or the one edited).
    void Unmark(QLineEdit* edit = nullptr);

    TSession& session_;
    std::unique_ptr<Ui::TfAddCompany> ui;
    TfAddPostRepresentative* positionDialog_;
    Mode mode_ = Mode::Buyer;
};
