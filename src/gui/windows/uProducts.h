#pragma once

#include "catalogue/Catalogue.h"
#include "register/Register.h"

#include <optional>

#include <QDialog>

class QLineEdit;
class QTableView;
class QLabel;
class TProductsModel;
class TSession;
class TfProductEntry;

// "Товары": the catalogue of the register, found by what one types, an entry changed or
// removed, a price list loaded into it, the whole of it written to a spreadsheet file.
class TfProducts : public QDialog {
    Q_OBJECT
public:
    explicit TfProducts(TSession& Session, QWidget* parent = nullptr);
    ~TfProducts() override;

    // Reads the catalogue anew; raises AppError when the register cannot be read.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The entry of the selected row; null (and said) when no row is selected.
    const QStringList* Selected();
    void EditClick();
    void RemoveClick();
    // Opens the entry dialog on Shown and changes the entry the manager saw as Seen (none: a new
    // entry); a change another hand made meanwhile is said and the entry opened again.
    void EditEntry(const QStringList& Seen, const QStringList& Shown);
    // Makes the changes unless another hand changed their entries since; gives the refusal that
    // stopped them.
    std::optional<CatalogueConflictError> Change(const QVector<catalogue::TChange>& Changes);
    void LoadClick();
    void ExportClick();
    void ShowCount();

    TSession& session_;
    TProductsModel* model_;
    QLineEdit* filter_;
    QTableView* list_;
    QLabel* count_;
    TfProductEntry* entryDialog_;
};
