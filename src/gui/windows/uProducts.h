#pragma once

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
