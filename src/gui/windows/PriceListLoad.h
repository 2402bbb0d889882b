#pragma once

#include "catalogue/PriceList.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QTableWidget;
class TSession;
class QWidget;

// The headings of a price list checked by the manager: the first rows below them, and above each
// column which field it gives.
class TfPriceListPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfPriceListPreview(QWidget* parent = nullptr);
    // Opens modally on the file's rows and the layout found; the layout as confirmed, nothing
    // when the manager cancelled.
    std::optional<price_list::TLayout> Confirm(const QString& File, const QVector<QStringList>& Rows,
                                               const price_list::TLayout& Found);

private:
    void LoadClick();

    QTableWidget* table_;
    QVector<QComboBox*> fields_;
    price_list::TLayout layout_;
};

// "Загрузить прайс-лист": the file read behind a progress bar that "Отмена" stops, its columns
// confirmed, its rows put into the register's catalogue, and what was done said. Gives whether
// the catalogue changed.
bool LoadPriceList(QWidget* Parent, TSession& Session, const QString& File);

// Reads the file on a thread of its own while a progress bar shows; nothing when the manager
// pressed "Отмена". Raises AppError when the file cannot be read.
std::optional<QVector<QStringList>> ReadWithProgress(QWidget* Parent, TSession& Session, const QString& File);
