/*
 * One dialog edits a company in three modes: a new buyer, an existing buyer, or the seller of the
 * settings. An opening method sets the mode and shows the dialog, and confirmClick later picks the
 * saving path by that same mode. A new buyer's fields are filled while the dialog is being shown,
 * those of the other two modes before it. Values travel both ways through the table from Edits(),
 * with the position list handled apart. Either buyer path writes to the register only after the
 * checks in TakeBuyer pass, and a refused check leaves the dialog open with what was typed.
 */
#include "windows/uAddCompany.h"

#include "register/BuyerChanges.h"
#include "register/Register.h"
#include "register/Requisites.h"
#include "register/uCompany.h"
#include "windows/ErrorBoundary.h"
#include "windows/FieldFocus.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uAddPostRepresentative.h"
#include "windows/uError.h"
#include "platform/AppError.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "ui_uAddCompany.h"

#include <QAbstractItemView>
#include <QLineEdit>

namespace {
// Has no full stop: each use adds a colon and what is missing.
const QString kInputError = QStringLiteral("Ошибка при вводе данных. Проверьте правильность вводимых данных");
}

TfAddCompany::TfAddCompany(TSession& Session, QWidget* parent)
    : QDialog(parent), session_(Session), ui(new Ui::TfAddCompany)
{
    ui->setupUi(this);
    positionDialog_ = new TfAddPostRepresentative(Session.Settings(), this);
    AllowLongTexts(*this);
    SetupResizableWindow(this, QSize(755, 440));
    ConnectGuarded(ui->add, this, &TfAddCompany::confirmClick);
    ConnectGuarded(ui->clear, this, &TfAddCompany::clearClick);
    ConnectGuarded(ui->cancel, this, &TfAddCompany::cancelClick);
    ConnectGuarded(ui->Button1, this, &TfAddCompany::Button1Click);
    for (const Edit& e : Edits()) {
        QLineEdit* edit = e.edit;
        // textEdited comes from typing and not from setText, so filling the dialog from code does
        // not run this.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { Unmark(edit); });
    }
}

TfAddCompany::~TfAddCompany() = default;

// Pairs each text field with its member of TCompany, so filling, reading, clearing and marking
// share one table. A field left out here would be skipped by all four. The position is a combo box
// and is not in the table.
QVector<TfAddCompany::Edit> TfAddCompany::Edits() const
{
    return {
        {ui->name, &TCompany::name},
        {ui->representative, &TCompany::representative},
        {ui->legaladdress, &TCompany::legal_address},
        {ui->actualaddress, &TCompany::actual_address},
        {ui->mailingaddress, &TCompany::mailing_address},
        {ui->bankname, &TCompany::bank_name},
        {ui->inn, &TCompany::inn},
        {ui->kpp, &TCompany::kpp},
        {ui->ogrn, &TCompany::ogrn},
        {ui->bik, &TCompany::bik},
        {ui->settlementaccount, &TCompany::settlement_account},
        {ui->ks, &TCompany::ks},
        {ui->phone, &TCompany::phone},
        {ui->fax, &TCompany::fax},
        {ui->cellphone, &TCompany::cellphone},
        {ui->email, &TCompany::email},
        {ui->maker, &TCompany::maker},
        {ui->actionBasis, &TCompany::action_basis},
    };
}

QComboBox* TfAddCompany::ExtendedList() { return ui->postrepresentative; }

int TfAddCompany::OpenForBuyer()
{
    // The fields are not touched here: showEvent sees this mode and has FormShow fill or clear
    // them.
    mode_ = Mode::Buyer;
    setWindowTitle("Добавить компанию");
    ui->add->setText("Добавить");
    return ShowModal(*this);
}

int TfAddCompany::OpenForBuyer(const TCompany& Start)
{
    // Must be set before the dialog shows, because FormShow reads it then; it is dropped
    // afterwards so that the next new buyer starts with blank fields.
    start_ = Start;
    const int result = OpenForBuyer();
    start_.reset();
    return result;
}

int TfAddCompany::OpenForSeller(const QString& caption)
{
    mode_ = Mode::Seller;
    ClearFields();
    setWindowTitle(caption);
    ui->add->setText("Применить");
    // The list has to be filled before ShowCompany, which looks for the company's position in it.
    FillPositions();
    ShowCompany(*session_.Settings().Company, false);
    return ShowModal(*this);
}

int TfAddCompany::OpenForEdit(const TCompany& Buyer, qint32 Row, const QStringList& Before)
{
    mode_ = Mode::EditBuyer;
    editRow_ = Row;
    // The buyer's cells as they were before the change; NotADuplicate uses them to recognise his
    // own row.
    editBefore_ = Before;
    ClearFields();
    setWindowTitle("Изменить покупателя");
    ui->add->setText("Сохранить");
    FillPositions();
    // A position the list no longer has is the buyer's all the same: a change of his phone must
    // not make the manager choose it again.
    ShowCompany(Buyer, true);
    return ShowModal(*this);
}

void TfAddCompany::ShowCompany(const TCompany& company, bool Keep)
{
    for (const Edit& e : Edits())
        e.edit->setText(company.*e.field);
    // The last item equal to the position, letter case counting; none when no item is.
    int selected = -1;
    for (int i = 0; i < ui->postrepresentative->count(); ++i)
        if (ui->postrepresentative->itemText(i) == company.post_representative)
            selected = i;
    if (selected < 0 && Keep && !company.post_representative.isEmpty()) {
        // The added item lasts until FillPositions next clears the list. With 3 positions in the
        // list it becomes item 3, the count is 4, and 4 - 1 selects it.
        ui->postrepresentative->addItem(company.post_representative);
        selected = ui->postrepresentative->count() - 1;
    }
    // With -1 nothing is chosen, and TakeFields then reports the position as missing.
    ui->postrepresentative->setCurrentIndex(selected);
}

void TfAddCompany::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    // The dialog may be shown again after a refusal, so marks from the last time go first.
    Unmark();
    if (mode_ == Mode::Buyer)
        FormShow();
    else
        FormShowOwnCompany();
    ui->name->setFocus();
    QDialog::showEvent(event);
}

void TfAddCompany::FormShow()
{
    // Filled before clearing: a combo box filled from empty selects its first item, and
    // ClearFields takes that choice away.
    FillPositions();
    ClearFields();
    if (start_)
        ShowCompany(*start_, false);
}

void TfAddCompany::FillPositions()
{
    ui->postrepresentative->clear();
    ui->postrepresentative->addItems(session_.Settings().Positions());
    // A long position is shown whole in the open list, wider than the field if need be.
    QAbstractItemView* view = ui->postrepresentative->view();
    view->setTextElideMode(Qt::ElideNone);
    // Widest item, both frame edges and a margin: a hint of 300 with a frame of 1 gives 300 + 2 +
    // 24 = 326.
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() + 24);
}

// Empty because OpenForSeller and OpenForEdit have filled the fields already; clearing here would
// wipe them.
void TfAddCompany::FormShowOwnCompany() {}

void TfAddCompany::ClearFields()
{
    for (const Edit& e : Edits())
        e.edit->clear();
    ui->postrepresentative->setCurrentIndex(-1);
}

void TfAddCompany::clearClick() { ClearFields(); }

void TfAddCompany::cancelClick() { reject(); }

void TfAddCompany::Button1Click() { positionDialog_->ShowFor(*this); }

// Copies the text fields even when it returns false; in that case only the position keeps its
// earlier value. EditOwnCompanyClick relies on this.
bool TfAddCompany::TakeFields(TCompany& company) const
{
    for (const Edit& e : Edits())
        company.*e.field = e.edit->text();
    if (ui->postrepresentative->currentIndex() < 0)
        return false;
    company.post_representative = ui->postrepresentative->currentText();
    return true;
}

void TfAddCompany::Unmark(QLineEdit* edit)
{
    // A null edit means every field.
    for (const Edit& e : Edits())
        if (!edit || e.edit == edit) {
            e.edit->setStyleSheet(QString());
            e.edit->setToolTip(QString());
        }
}

// True when there is nothing to warn about or the manager saves regardless. After a refusal the
// marks stay, each until its field is edited or the next check begins.
bool TfAddCompany::RequisitesAccepted(const TCompany& company)
{
    Unmark();
    const QVector<TRequisiteWarning> warnings = CheckRequisites(company);
    if (warnings.isEmpty())
        return true;
    QStringList reasons;
    QLineEdit* first = nullptr;
    for (const TRequisiteWarning& w : warnings) {
        reasons << "• " + w.Reason;
        // Two lookups lead from a warning to its field: the key gives the member, the member gives
        // the edit. A warning that matches no edit is still listed in the question, but marks
        // nothing.
        for (const TCompany::Field& f : TCompany::Fields)
            if (w.Field == QLatin1String(f.key))
                for (const Edit& e : Edits())
                    if (e.field == f.member) {
                        e.edit->setStyleSheet("QLineEdit { background: #ffe4e1; }");
                        e.edit->setToolTip(w.Reason);
                        // First in the order of the warnings, which need not be the order on the
                        // screen.
                        if (!first)
                            first = e.edit;
                    }
    }
    QString question = "Проверьте реквизиты:\n\n" + reasons.join("\n") + "\n\n";
    if (mode_ == Mode::Seller)
        question += "Счёт и договор выйдут с этими реквизитами: если это не реальные реквизиты вашей компании, "
                    "введите реальные.\n\n";
    question += "Сохранить как есть?";
    if (AskYesNo(question, TAnswer::No) == TAnswer::Yes)
        return true;
    if (first)
        FocusField(first);
    return false;
}

void TfAddCompany::confirmClick()
{
    if (mode_ == Mode::Buyer)
        addClick();
    else if (mode_ == Mode::EditBuyer)
        EditBuyerClick();
    else
        EditOwnCompanyClick();
}

// Reads and checks a buyer without writing anything. Self is 0 for a new buyer, otherwise his row
// counted from 1.
bool TfAddCompany::TakeBuyer(TCompany& company, qint32 Self)
{
    if (!TextsFitACell(*this))
        return false;
    // A buyer without a name would end the order window's list of buyers and hide every buyer
    // added after it.
    const bool positionChosen = TakeFields(company);
    // When both are missing, the name is reported first and the position at the next try.
    if (!positionChosen || company.name.isEmpty()) {
        // The old words, then the field they are about.
        ShowInfo(kInputError + (company.name.isEmpty() ? QString(": укажите название компании.")
                                                       : QString(": выберите должность представителя.")));
        FocusField(company.name.isEmpty() ? static_cast<QWidget*>(ui->name) : ui->postrepresentative);
        return false;
    }
    // NotADuplicate and both callers dereference the register, so it is checked before any of them
    // does.
    if (!session_.Register())
        throw AppError("База данных не открыта.");
    // The duplicate question comes only after the requisites are accepted.
    return RequisitesAccepted(company) && NotADuplicate(company, Self);
}

void TfAddCompany::addClick()
{
    TCompany company;
    if (!TakeBuyer(company, 0))
        return;
    // Written before accept(): if the write throws, the dialog is not closed and the typed text
    // remains.
    company.AppendToDataBase(*session_.Register());
    accept();
}

bool TfAddCompany::NotADuplicate(const TCompany& company, qint32 Self)
{
    // The same buyer twice splits its orders between two rows: asked first, and "Нет" keeps the
    // dialog open with what was typed.
    std::optional<TKnownBuyer> known;
    if (Self == 0) {
        known = session_.Register()->FindSameBuyer(company);
    } else {
        QVector<QStringList> others = session_.Register()->BuyerRows();
        // Rows count from 1 and the index from 0, so Self 3 is index 2. Comparing the cells after
        // the first also finds the buyer when he stands at another row. His entry is cut to its
        // first cell, not removed, so that later rows keep their numbers. Only this local list
        // changes.
        for (qint32 i = 0; i < others.size(); ++i)
            if (i + 1 == Self || others[i].mid(1) == editBefore_.mid(1))
                others[i] = QStringList{others[i].value(0)};  // the buyer himself is no duplicate
        known = FindSameBuyerIn(others, company);
    }
    if (known) {
        const QString question =
            company.inn.trimmed().isEmpty()
                ? QString("Покупатель «%1» уже есть в базе: строка %2. Добавить ещё раз?").arg(known->Name).arg(known->Row)
                : QString("Покупатель с ИНН %1 уже есть в базе: строка %2, «%3». Добавить ещё раз?")
                      .arg(company.inn.trimmed())
                      .arg(known->Row)
                      .arg(known->Name);
        if (AskYesNo(question, TAnswer::No) != TAnswer::Yes) {
            // Goes to the field the match was about: the name when no INN was typed, otherwise the
            // INN.
            FocusField(company.inn.trimmed().isEmpty() ? static_cast<QWidget*>(ui->name) : ui->inn);
            return false;
        }
    }
    return true;
}

void TfAddCompany::EditBuyerClick()
{
    TCompany company;
    if (!TakeBuyer(company, editRow_))
        return;
    ChangeBuyer(*session_.Register(), editRow_, editBefore_, company);
    accept();
}

void TfAddCompany::EditOwnCompanyClick()
{
    // Checked on a copy, so that refusing the requisites leaves the settings' company as it was.
    TCompany seller = *session_.Settings().Company;
    const bool positionChosen = TakeFields(seller);
    // Without a position the requisites are not asked about yet; that waits until one is chosen
    // and the button is pressed again.
    if (positionChosen && !RequisitesAccepted(seller))
        return;
    // What was typed is taken even without a position, as it always was; only the position stays.
    TakeFields(*session_.Settings().Company);
    if (!positionChosen) {
        ShowInfo(kInputError + ": выберите должность представителя.");
        FocusField(ui->postrepresentative);
        return;
    }
    accept();
}
