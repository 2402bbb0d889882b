#pragma once

#include "catalogue/Catalogue.h"

#include <QObject>

#include <functional>
#include <memory>

class QCompleter;
class QLineEdit;
class QStandardItemModel;

// The catalogue's entries offered under a field as the manager types in it: by the first letters
// of the article, or of the name or any of its words. Choosing one gives the entry's row.
class TCatalogueSuggestions : public QObject {
    Q_OBJECT
public:
    TCatalogueSuggestions(QLineEdit* Field, catalogue::TSearch::Field By, QObject* Parent);
    ~TCatalogueSuggestions() override;

    // The entries to offer, and their search (made once per opening of the dialog).
    void SetEntries(std::shared_ptr<const QVector<QStringList>> Rows, std::shared_ptr<const catalogue::TSearch> Search);
    // What the field's last change offered, as the list shows them.
    QStringList Shown() const;

signals:
    void Chosen(const QStringList& Row);

private:
    void Typed(const QString& Text);

    QLineEdit* field_;
    catalogue::TSearch::Field by_;
    QCompleter* completer_;
    QStandardItemModel* model_;
    std::shared_ptr<const QVector<QStringList>> rows_;
    std::shared_ptr<const catalogue::TSearch> search_;
    QVector<int> offered_;
};
