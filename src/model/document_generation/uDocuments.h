#pragma once

#include "orders/Vat.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>

class TCompany;
class TOrder;
struct TProduct;
namespace office {
class Office;
class TextDocument;
class Workbook;
}

// Where the papers come from: the two templates, and the office they are made in (started when
// first asked for), shown in windows or not.
struct TPaperSources {
    QString ContractTemplate;
    QString ScoreTemplate;
    std::function<std::shared_ptr<office::Office>()> Office;
    bool Visible = false;
    // The seller's VAT: the papers' totals and VAT placeholders follow it.
    TVatSettings Vat;
    // The seller's accountant, who signs the invoice; empty: no accountant's signature.
    QString Accountant;
    // The seller's requisites are not the manager's own yet (the shipped sample): the papers
    // carry "ОБРАЗЕЦ" across them and no payment code.
    bool Sample = false;
};

// The papers of one order: the sales contract and the invoice, each a new document made from its
// template in the documents' office, filled and left open, unsaved, for the manager.
class TDocument {
public:
    TDocument(TOrder& Order, TCompany& Seller, TCompany& Buyer, TPaperSources Sources);
    ~TDocument();

    void MakeContract();
    void MakeScore();
    // Loads the spreadsheet and the word processor, with the templates' import filters, into the
    // papers' office before the first paper is asked for: each template opened hidden and closed.
    // A template that cannot be opened is left to the paper that needs it to say why.
    static void WarmUp(office::Office& Office, const QString& ContractTemplate, const QString& ScoreTemplate);
    // Replaces every occurrence of What in the contract; whether there was any.
    bool FindAndReplace(const QString& What, const QString& With);

    using Replacements = QVector<std::pair<QString, QString>>;
    // The contract's forty placeholders with their values, in the order they are replaced; the
    // goods are the first live line's.
    Replacements ContractReplacements() const;
    // The parties' requisites each with the label of what it is (a sole trader's INN alone and his
    // ОГРНИП), and the seller's postal address where it is not the legal one.
    Replacements ContractRequisiteReplacements() const;
    // What a contract carries beyond them: the order's total in figures and in words, and the
    // seller's signatory.
    Replacements ContractTotalReplacements() const;
    // The fields of one live line for a contract's line table; `number` counts the live lines,
    // `vat` is the line's VAT as the papers show it.
    static Replacements LineFields(const TProduct& line, int number, const QString& vat = QString("—"));
    // The VAT placeholders, the same in both papers.
    Replacements VatReplacements() const;
    // The order's money with its VAT (live lines only).
    TVatFigures Figures() const;
    // The payment QR code where the invoice's template holds "!qr_оплаты!".
    void PlacePaymentCode();
    // The invoice's header placeholders (the seller's accounts after the first twelve), and its
    // totals for `written` rows: the sum, the count, the sum to pay and the sum in words.
    Replacements ScoreHeaderReplacements() const;
    Replacements ScoreTotalReplacements(int written) const;

    // What a paper left out and why (no payment code for a seller without accounts), for the
    // manager's memo.
    QStringList Notes;

    TOrder& Order;
    TCompany& Seller;
    TCompany& Buyer;
    TPaperSources Sources;
    std::unique_ptr<office::TextDocument> WordApp;
    std::unique_ptr<office::Workbook> ExcelApp;
};
