/*
 * Puts the choices into a modal drop-down list behind an extra first entry for no invoice, then
 * turns the picked text back into a code.
 */
#include "windows/InvoiceChoice.h"

#include "windows/Modal.h"

#include <QInputDialog>

std::optional<QString> ChooseInvoice(QWidget* parent, const QString& title, const QString& label,
                                     const QVector<payment_work::TChoice>& choices)
{
    QStringList texts{QStringLiteral("— не разносить —")};
    for (const payment_work::TChoice& c : choices)
        texts << c.text;
    QInputDialog ask(parent);
    ask.setObjectName("InvoiceChoice");
    ask.setWindowTitle(title);
    ask.setLabelText(label);
    ask.setComboBoxItems(texts);
    ask.setComboBoxEditable(false);
    ask.setOkButtonText("Выбрать");
    ask.setCancelButtonText("Отмена");
    if (ShowModal(ask) != QDialog::Accepted)
        return std::nullopt;
    // The extra entry shifts the list by one: picking the third text finds index 2 and gives
    // choices[1], while the first gives -1 and so an empty code.
    const int chosen = int(texts.indexOf(ask.textValue())) - 1;
    return chosen < 0 ? QString() : choices[chosen].code;
}
