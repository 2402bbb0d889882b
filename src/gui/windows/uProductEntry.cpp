/*
 * Edits one catalogue entry in a modal form and gives it back tidied, or nothing on cancel. Edit
 * fills the fields and runs the dialog; OkClick checks the text and closes the dialog only when
 * all of it is acceptable, leaving the result in entry_ for Edit to return. The same dialog object
 * serves many entries, since Edit overwrites each field.
 */
#include "windows/uProductEntry.h"

#include "orders/OrderCatalogue.h"
#include "platform/Formats.h"
#include "catalogue/Catalogue.h"
#include "windows/ErrorBoundary.h"
#include "windows/FieldFocus.h"
#include "windows/Modal.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

TfProductEntry::TfProductEntry(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Товар в каталоге");
    auto* form = new QFormLayout(this);
    // Fields are made for the columns before kChanged, so a field's place in fields_ equals its
    // column number and kName or kPrice can index both.
    for (int column = 0; column < catalogue::kChanged; ++column) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString("field%1").arg(column));
        form->addRow(catalogue::Headings().value(column) + ":", field);
        fields_ << field;
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("Сохранить", QDialogButtonBox::AcceptRole);
    ok->setObjectName("bOk");
    buttons->addButton("Отмена", QDialogButtonBox::RejectRole)->setObjectName("bCancel");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ConnectGuarded(ok, this, &TfProductEntry::OkClick);
    SetupFixedWindow(this, QSize(460, sizeHint().height()));
}

std::optional<QStringList> TfProductEntry::Edit(const QStringList& Entry)
{
    entry_ = Entry;
    for (int column = 0; column < fields_.size(); ++column) {
        QString text = Entry.value(column);
        double value = 0;
        // Only text that reads as a number is reformatted; anything else is shown as it stands for
        // the manager to correct.
        if ((column == catalogue::kPrice || column == catalogue::kIgnition) && ParseReal(text, value))
            text = FormatGeneral(value);
        fields_[column]->setText(text);
    }
    if (ShowModal(*this) != QDialog::Accepted)
        return std::nullopt;
    return entry_;
}

void TfProductEntry::OkClick()
{
    // Columns without a field start empty: kChanged is stamped below, and the rest is left to the
    // caller.
    QStringList entry(catalogue::kColumns);
    for (int column = 0; column < fields_.size(); ++column)
        entry[column] = fields_[column]->text().trimmed();
    if (entry[catalogue::kName].isEmpty()) {
        ShowInfo("Наименование товара должно быть заполнено");
        FocusField(fields_[catalogue::kName]);
        return;
    }
    for (const auto& [column, form] : {std::pair{int(catalogue::kPrice), "Цена: введите число, например 48500,50"},
                                       std::pair{int(catalogue::kIgnition),
                                                 "Стоимость первого розжига: введите число, например 4500,00"}}) {
        double value = 0;
        // An empty amount is allowed and stays empty rather than becoming zero.
        if (entry[column].isEmpty())
            continue;
        // A negative amount gets the same note as an unreadable one; zero passes.
        if (ParseMoney(entry[column], value) != TMoneyRead::Ok || value < 0) {
            ShowInfo(form);
            FocusField(fields_[column]);
            return;
        }
        entry[column] = FormatGeneral(value);
    }
    // Stamped after all checks, so a refused form leaves entry_ untouched and the dialog open.
    entry[catalogue::kChanged] = CatalogueNow();
    entry_ = entry;
    accept();
}
