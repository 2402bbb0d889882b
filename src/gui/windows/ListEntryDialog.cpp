/*
 * Runs a small modal dialog that adds one word to a settings list and to the drop-down list of the
 * dialog that called it. ShowFor lends the holder for the time the dialog is open, and the OK path
 * in Button1Click reads the holder's list, stores the word and only then shows it there.
 */
#include "windows/ListEntryDialog.h"

#include "windows/ErrorBoundary.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"
#include "session/uParam.h"
#include "ui_ListEntryDialog.h"

#include <QComboBox>

TfListEntry::TfListEntry(const Setup& setup, TParam& param, QWidget* parent)
    : QDialog(parent), ui(new Ui::TfListEntry), setup_(setup), param_(param)
{
    ui->setupUi(this);
    setWindowTitle(setup.caption);
    ui->Label1->setText(setup.prompt);
    // The taller twin spreads its rows a little.
    const int extra = setup.client.height() - 72;
    // A client height of 92 gives an extra of 20: the field moves down 10 and the buttons 20. A
    // height of 72 moves nothing.
    ui->Edit1->move(ui->Edit1->x(), ui->Edit1->y() + extra / 2);
    ui->Button1->move(ui->Button1->x(), ui->Button1->y() + extra);
    ui->Button2->move(ui->Button2->x(), ui->Button2->y() + extra);
    SetupFixedWindow(this, setup.client);
    ConnectGuarded(ui->Button1, this, &TfListEntry::Button1Click);
    ConnectGuarded(ui->Button2, this, &TfListEntry::Button2Click);
}

TfListEntry::~TfListEntry() = default;

int TfListEntry::ShowFor(TListHolder& holder)
{
    holder_ = &holder;
    const int result = ShowModal(*this);
    // The holder is only borrowed; clearing it makes a later Button1Click do nothing instead of
    // using an old pointer.
    holder_ = nullptr;
    return result;
}

void TfListEntry::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    QDialog::showEvent(event);
}

void TfListEntry::Button1Click()
{
    const QString text = ui->Edit1->text().trimmed();
    if (text.isEmpty() || !holder_)
        return;
    // Letter case and blanks around it make no other word.
    QComboBox* list = holder_->ExtendedList();
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).trimmed().compare(text, Qt::CaseInsensitive) == 0) {
            ShowInfo(setup_.alreadyThere);
            return;
        }
    // The settings may hold a word that the list on screen lacks, so their refusal counts too.
    // Storing comes first: if it fails, the list stays unchanged.
    if (!param_.AddListItem(setup_.section, text)) {
        ShowInfo(setup_.alreadyThere);
        return;
    }
    list->addItem(text);
    list->setCurrentIndex(list->count() - 1);
    accept();
}

void TfListEntry::Button2Click() { reject(); }
