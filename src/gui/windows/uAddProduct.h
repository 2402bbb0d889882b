#pragma once

#include "orders/uOrder.h"
#include "catalogue/Catalogue.h"
#include "windows/ListEntryDialog.h"

#include <functional>
#include <memory>
#include <QDialog>
#include <QStringList>
#include <QVector>

namespace Ui {
class TfAddProduct;
}

class TParam;
class TfAddMeasure1;
class TCatalogueSuggestions;

// What the order window's line list shows of a line after its number: name, quantity, and price
// and sum as money.
QStringList LineTexts(const TProduct& line);

// What the product dialog works on: the order window's order and its line list.
class TProductHost {
public:
    virtual ~TProductHost() = default;
    virtual TOrder& Order() = 0;
    // Appends a row for the order's line at `line`, numbered after the rows shown: the texts of
    // LineTexts.
    virtual void AppendRow(int line, const QStringList& texts) = 0;
    // The order's line that the selected row shows; -1 when no row is selected.
    virtual int SelectedLine() = 0;
    // Replaces name, quantity, price and sum of the selected row.
    virtual void ReplaceSelectedRow(const QStringList& texts) = 0;
    virtual void SetSaved(bool value) = 0;
};

// The product dialog: one order line typed in, checked and converted, then added to the order or
// written over the line being edited.
class TfAddProduct : public QDialog, public TListHolder {
    Q_OBJECT
public:
    // The units come from `param`; a unit added in the dialog goes to its options.ini.
    explicit TfAddProduct(TParam& param, QWidget* parent = nullptr);
    ~TfAddProduct() override;

    // Opens the dialog modally to add a line to the host's order.
    int OpenForAdd(TProductHost& host);
    // Opens the dialog modally on a copy of the line of the host's selected row.
    int OpenForEdit(TProductHost& host, const TProduct& line);

    void FormCreate();
    void FormShow();
    void ClearFields();
    void bOkClick();
    void ApplyClick();
    void bClearClick();
    void bCancelClick();
    void Button1Click();

    QComboBox* ExtendedList() override;

    // Where the catalogue's entries come from, read at each opening; none: nothing is offered.
    using CatalogueSource = std::function<catalogue::TRows()>;
    void SetCatalogue(CatalogueSource Source) { catalogueSource_ = std::move(Source); }
    // Fills every field but the quantity from a catalogue entry, as choosing it does.
    void TakeEntry(const QStringList& Row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Mode { Add, Edit };
    // The five fields a line cannot do without; false (reported) when one is empty.
    bool RequiredFilled();
    // The typed values as a line; the field at fault when a number does not parse or there is no
    // unit, null when all could be taken.
    QWidget* Gather(TProduct& line);
    // Every check of a line, each said with the field at fault in focus; false when one fails.
    bool TakeLine(TProduct& line);
    void confirmClick();
    // Reads the catalogue for this opening.
    void LoadCatalogue();
    // "Обновить цену в каталоге" is offered only when the typed price differs from the entry's.
    void ComparePrice();

    TParam& param_;
    std::unique_ptr<Ui::TfAddProduct> ui;
    TfAddMeasure1* unitDialog_;
    Mode mode_ = Mode::Add;
    TProductHost* host_ = nullptr;
    QString unitToSelect_;  // the edited line's own unit, chosen when the units are refilled
    CatalogueSource catalogueSource_;
    std::shared_ptr<const catalogue::TRows> catalogue_;  // as the register handed it out
    QStringList origin_;  // the line as its entry or the order gave it (TProduct::Origin)
    TCatalogueSuggestions* byArticle_;
    TCatalogueSuggestions* byName_;
};

