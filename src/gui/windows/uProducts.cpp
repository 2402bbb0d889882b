/*
 * Shows the catalogue as a filtered table and lets the manager edit, delete, load and export
 * entries. A change goes to the register as a pair, the entry as it was seen and the entry as
 * wanted, and the list is read again whether the change was accepted or refused as a conflict.
 * Change returns such a refusal as a value, so editing and deleting can each ask what to do next.
 * The caller has to run Refresh to fill the list, since showing the window does not read the
 * register.
 */
#include "windows/uProducts.h"

#include "document_generation/TableFile.h"
#include "catalogue/Catalogue.h"
#include "register/Register.h"
#include "session/Session.h"
#include "session/uParam.h"
#include "session/uWorker.h"
#include "windows/ErrorBoundary.h"
#include "windows/Modal.h"
#include "windows/PriceListLoad.h"
#include "windows/ProductsModel.h"
#include "windows/WindowStyle.h"
#include "windows/uError.h"
#include "windows/uProductEntry.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QShowEvent>
#include <QVBoxLayout>

TfProducts::TfProducts(TSession& Session, QWidget* parent) : QDialog(parent), session_(Session)
{
    setWindowTitle("Товары");
    auto* layout = new QVBoxLayout(this);
    filter_ = AddFilterField(this, layout, "Найти товар: артикул, наименование или производитель");
    model_ = new TProductsModel(this);
    list_ = AddListTable(this, layout, model_);
    // Set widths, not measured ones: measuring would read every entry of a long catalogue.
    const int widths[catalogue::kColumns] = {90, 0, 50, 90, 80, 70, 110, 80, 110, 70};
    // A width of 0 means none is set here; the name column is stretched below to fill what the
    // others leave.
    for (int column = 0; column < catalogue::kColumns; ++column)
        if (widths[column] > 0)
            list_->setColumnWidth(column, widths[column]);
    list_->horizontalHeader()->setSectionResizeMode(catalogue::kName, QHeaderView::Stretch);
    count_ = new QLabel(this);
    layout->addWidget(count_);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& text) { return AddRowButton(this, buttons, name, text); };
    QPushButton* edit = button("bEdit", "Изменить");
    QPushButton* remove = button("bRemove", "Удалить");
    QPushButton* load = button("bLoad", "Загрузить прайс-лист");
    QPushButton* exportAll = button("bExport", "Выгрузить");
    buttons->addStretch();
    QPushButton* close = button("bClose", "Закрыть");
    layout->addLayout(buttons);
    entryDialog_ = new TfProductEntry(this);
    SetupResizableWindow(this, QSize(940, 460));
    // The count depends on the filter, so it is renewed with each change of the text.
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->SetFilter(text);
        ShowCount();
    });
    connect(list_, &QTableView::doubleClicked, this, [this] { Guarded([this] { EditClick(); }); });
    ConnectGuarded(edit, this, &TfProducts::EditClick);
    ConnectGuarded(remove, this, &TfProducts::RemoveClick);
    ConnectGuarded(load, this, &TfProducts::LoadClick);
    ConnectGuarded(exportAll, this, &TfProducts::ExportClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfProducts::~TfProducts() = default;

void TfProducts::showEvent(QShowEvent* event)
{
    CenterOver(this, parentWidget());
    filter_->setFocus();
    QDialog::showEvent(event);
}

void TfProducts::Refresh()
{
    model_->SetEntries(session_.Register()->ProductRows());
    // The filter's text is applied again, so a reload after an edit leaves the list narrowed as it
    // was.
    model_->SetFilter(filter_->text());
    ShowCount();
}

void TfProducts::ShowCount()
{
    count_->setText(QString("Показано товаров: %1").arg(model_->Shown()));
}

const QStringList* TfProducts::Selected()
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    // The pointer comes from the model, so callers copy the entry before anything can reload the
    // list.
    const QStringList* entry = rows.isEmpty() ? nullptr : model_->At(rows.front().row());
    if (!entry)
        ShowInfo("Выберите товар в списке.");
    return entry;
}

void TfProducts::EditClick()
{
    // A copy: the list is read again while the entry is being changed.
    if (const QStringList* entry = Selected()) {
        const QStringList seen = *entry;
        // What was seen and what the form shows are the same at first; they part when EditEntry
        // calls itself after a conflict.
        EditEntry(seen, seen);
    }
}

std::optional<CatalogueConflictError> TfProducts::Change(const QVector<catalogue::TChange>& Changes)
{
    // Only a conflict becomes a return value. Any other exception goes on to the caller, and the
    // list is then not read again.
    try {
        // The current rows offered to the callback are ignored: the changes were prepared
        // beforehand, each carrying the entry it expects to find.
        session_.Register()->ChangeCatalogue([&](const catalogue::TRows&) { return Changes; });
    } catch (const CatalogueConflictError& e) {
        Refresh();
        return e;
    }
    Refresh();
    return std::nullopt;
}

// Seen is what the register is expected to hold, Shown is what the form starts with; an empty Seen
// stands for a new entry. After a conflict the method calls itself with fresh data, and this ends
// when the change is accepted or the manager cancels or declines.
void TfProducts::EditEntry(const QStringList& Seen, const QStringList& Shown)
{
    std::optional<QStringList> after = entryDialog_->Edit(Shown);
    if (!after)
        return;
    (*after)[catalogue::kChangedBy] = QString::number(session_.Manager()->Number);
    TRegister& reg = *session_.Register();
    // The catalogue is searched for a clash only when the edit changes the key the entry is found
    // by.
    const QString oldKey = catalogue::KeyOf(Seen), newKey = catalogue::KeyOf(*after);
    QVector<catalogue::TChange> changes = {{Seen, *after}};
    // The new article (or name) may be another entry's: writing over it would drop that entry
    // without a word. The manager merges the two, or nothing changes.
    if (newKey != oldKey) {
        // Read from the register rather than taken from the list, so an entry added since the last
        // Refresh is noticed too.
        const catalogue::TRows rows(reg.ProductRows());
        if (const int other = rows.IndexOf(newKey); other >= 0) {
            const QStringList& taken = rows.Rows()[other];
            const QString article = taken.value(catalogue::kArticle), name = taken.value(catalogue::kName);
            const QString question =
                (article.isEmpty() ? QString("Товар «%1» уже есть в каталоге").arg(name)
                                   : QString("Артикул «%1» уже у товара «%2»").arg(article, name)) +
                QString(". Объединить записи: оставить одну, с изменёнными данными, а «%1» удалить? «Нет» — ничего "
                        "не менять.")
                    .arg(Shown.value(catalogue::kName));
            if (AskYesNo(question, TAnswer::No) != TAnswer::Yes)
                return;
            // An empty second half means removal. If article A1 is changed to A2 and A2 is taken,
            // the changes are the A1 entry to the edited one and the old A2 entry to nothing, both
            // sent in one call.
            changes << catalogue::TChange{taken, {}};
        }
    }
    const std::optional<CatalogueConflictError> refused = Change(changes);
    if (!refused)
        return;
    // Nothing the manager typed is lost: the entry he began from opens again as it is now (a new
    // one when it is gone), with his changes on top of it.
    if (AskYesNo(refused->text() + " Открыть заново?", TAnswer::Yes) != TAnswer::Yes)
        return;
    const catalogue::TRows now = reg.Catalogue();
    // A new entry has no old key, so it is looked for under the key just typed; an existing one
    // under the key it had when opened.
    const int at = now.IndexOf(Seen.isEmpty() ? newKey : oldKey);
    const QStringList current = at >= 0 ? now.Rows()[at] : QStringList();
    // When the entry is gone, the empty current makes the next round save a new one, while
    // Reapplied works from Seen so that the untouched fields are still filled.
    EditEntry(current, catalogue::Reapplied(Seen, *after, current.isEmpty() ? Seen : current));
}

void TfProducts::RemoveClick()
{
    const QStringList* entry = Selected();
    if (!entry)
        return;
    // Copied because Change reloads the list, and the entry is needed beyond the question below.
    const QStringList before = *entry;
    if (AskYesNo(QString("Удалить «%1» из каталога? Сохранённые заказы не изменятся.").arg(before.value(catalogue::kName)),
                 TAnswer::No) != TAnswer::Yes)
        return;
    const std::optional<CatalogueConflictError> refused = Change({{before, {}}});
    if (!refused)
        return;
    // With no present version of the entry there is nothing left to delete, so the refusal is only
    // shown.
    if (refused->conflict.Now.isEmpty()) {
        ShowInfo(refused->text());
        return;
    }
    // The second attempt passes the entry as the conflict reported it; the version first seen
    // would be refused again.
    if (AskYesNo(refused->text() + " Удалить его всё равно?", TAnswer::No) == TAnswer::Yes)
        Change({{refused->conflict.Now, {}}});
}

void TfProducts::LoadClick()
{
    const QString file = ChooseFile(this, false, "Загрузить прайс-лист", QDir::homePath(),
                                    "Прайс-листы (*.xls *.xlsx *.ods *.csv);;Все файлы (*)");
    if (file.isEmpty())
        return;
    // The list is read again only when the load reports true; otherwise it stays as it is,
    // selection included.
    if (LoadPriceList(this, session_, file))
        Refresh();
}

void TfProducts::ExportClick()
{
    const QString file = ChooseFileToWrite(this, "Выгрузить каталог", "Каталог.ods",
                                           "Таблица OpenDocument (*.ods);;Книга Excel (*.xlsx)");
    if (file.isEmpty())
        return;
    // The export takes the whole catalogue whatever the filter says: with 12 of 300 entries shown,
    // 300 are written and the closing note says 300.
    const QVector<QStringList> rows = session_.Register()->ProductRows();
    WriteTableFile(session_.DocumentsOffice(), file, catalogue::Headings(), rows,
                   {catalogue::kPrice, catalogue::kIgnition});
    // Comes after the writing, so an exception there leaves this note unsaid.
    ShowInfo(QString("Каталог выгружен в файл «%1»: товаров %2.").arg(file).arg(rows.size()));
}
