#include "windows/CatalogueSuggestions.h"

#include "platform/Formats.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStandardItemModel>

namespace {
// The role holding what the field receives when an entry is chosen: its own text of the entry.
constexpr int kFieldText = Qt::UserRole + 1;

// "Котёл Zota 20 — Z-20, 48 500,00": what tells entries of one name apart.
QString described(const QStringList& row)
{
    using namespace catalogue;
    QStringList parts{row.value(kName)};
    QStringList details;
    if (!row.value(kArticle).isEmpty())
        details << row.value(kArticle);
    double price = 0;
    if (ParseReal(row.value(kPrice), price))
        details << FormatMoney(price);
    if (!details.isEmpty())
        parts << details.join(", ");
    return parts.join(" — ");
}
}  // namespace

TCatalogueSuggestions::TCatalogueSuggestions(QLineEdit* Field, catalogue::TSearch::Field By, QObject* Parent)
    : QObject(Parent), field_(Field), by_(By), completer_(new QCompleter(this)), model_(new QStandardItemModel(this))
{
    completer_->setModel(model_);
    // The list is what the catalogue found; the completer must not filter it again.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCompletionRole(kFieldText);
    completer_->setMaxVisibleItems(12);
    completer_->setWidget(field_);
    // The list is made, laid out and drawn once now, off screen, not at the first key the manager
    // types: the first drawing of a list costs tens of milliseconds while the offices start.
    QAbstractItemView* popup = completer_->popup();
    model_->appendRow(new QStandardItem("Котёл АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ 0123456789 — ZT-20, 48 500,00"));
    popup->resize(400, 200);
    popup->grab();
    model_->clear();
    connect(field_, &QLineEdit::textEdited, this, &TCatalogueSuggestions::Typed);
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        const int place = offered_.value(index.row(), -1);
        if (rows_ && place >= 0 && place < rows_->size())
            emit Chosen(rows_->at(place));
    });
}

TCatalogueSuggestions::~TCatalogueSuggestions() = default;

void TCatalogueSuggestions::SetEntries(std::shared_ptr<const QVector<QStringList>> Rows,
                                       std::shared_ptr<const catalogue::TSearch> Search)
{
    rows_ = std::move(Rows);
    search_ = std::move(Search);
    model_->clear();
    offered_.clear();
}

QStringList TCatalogueSuggestions::Shown() const
{
    QStringList shown;
    for (int i = 0; i < model_->rowCount(); ++i)
        shown << model_->item(i)->text();
    return shown;
}

void TCatalogueSuggestions::Typed(const QString& Text)
{
    offered_ = search_ ? search_->Find(Text, by_) : QVector<int>();
    model_->clear();
    const int column = by_ == catalogue::TSearch::Field::Article ? catalogue::kArticle : catalogue::kName;
    for (int place : offered_) {
        const QStringList& row = rows_->at(place);
        auto* item = new QStandardItem(by_ == catalogue::TSearch::Field::Article
                                           ? row.value(catalogue::kArticle) + " — " + described(row)
                                           : described(row));
        item->setData(row.value(column), kFieldText);
        model_->appendRow(item);
    }
    if (offered_.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    completer_->complete();
}
