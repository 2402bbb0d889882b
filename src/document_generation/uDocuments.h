#pragma once

#include <QString>
#include <QVector>

#include <memory>
#include <utility>

class TCompany;
class TOrder;
namespace office {
class TextDocument;
class Workbook;
}

// The papers of one order: the sales contract and the invoice, each a new document made from its
// template in the documents' office, filled and left open, unsaved, for the manager.
class TDocument {
public:
    TDocument(TOrder& Order, TCompany& Seller, TCompany& Buyer);
    ~TDocument();

    void MakeContract();
    void MakeScore();
    // Replaces every occurrence of What in the contract; whether there was any.
    bool FindAndReplace(const QString& What, const QString& With);

    using Replacements = QVector<std::pair<QString, QString>>;
    // The contract's forty placeholders with their values, in the order they are replaced.
    Replacements ContractReplacements() const;
    // The invoice's twelve header placeholders, and its three totals.
    Replacements ScoreHeaderReplacements() const;
    Replacements ScoreTotalReplacements() const;

    TOrder& Order;
    TCompany& Seller;
    TCompany& Buyer;
    std::unique_ptr<office::TextDocument> WordApp;
    std::unique_ptr<office::Workbook> ExcelApp;
};
