#pragma once

#include "register/uCompany.h"
#include "windows/ListEntryDialog.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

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

    // Opens the dialog modally for a new buyer; Start gives what is known of him already (a payer
    // of the bank's statement: his name and INN).
    int OpenForBuyer();
    int OpenForBuyer(const TCompany& Start);
    // Opens the dialog modally on the seller's record (the settings' company).
    int OpenForSeller(const QString& caption);
    // Opens the dialog modally on a buyer of the register, read as Before from row Row; the
    // confirm button writes the change (the same checks as adding).
    int OpenForEdit(const TCompany& Buyer, qint32 Row, const QStringList& Before);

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
    void EditBuyerClick();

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
    enum class Mode { Buyer, Seller, EditBuyer };
    // The fields of a company in the edits, its position chosen (added to the list when the list
    // lacks it and Keep says so).
    void ShowCompany(const TCompany& company, bool Keep);
    // Asks before a record that names a buyer already in the register (other than row Self);
    // true when there is none or the manager wants it all the same.
    bool NotADuplicate(const TCompany& company, qint32 Self);
    // The buyer as typed, when it may be written: a name and a position, requisites that pass
    // or are kept all the same, no duplicate unasked (Self: the row being edited, 0 for none).
    bool TakeBuyer(TCompany& company, qint32 Self);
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
    qint32 editRow_ = 0;
    QStringList editBefore_;
    std::optional<TCompany> start_;  // what a new buyer's fields open with
};
