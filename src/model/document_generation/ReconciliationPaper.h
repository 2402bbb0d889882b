#pragma once

#include "payments/Reconciliation.h"

#include <QString>
#include <QVector>

#include <memory>
#include <utility>

class TCompany;
namespace office {
class Office;
class Workbook;
}

// The reconciliation statement filled into its template (a manager may edit it): the parties'
// requisites and placeholders, one row per entry above the row of the turnover ("!обороты_дебет!").
using TReconciliationFields = QVector<std::pair<QString, QString>>;
TReconciliationFields ReconciliationReplacements(const TReconciliation& Statement, const TCompany& Seller,
                                                 const TCompany& Buyer);

// A new workbook made from Template in Office and filled; shown when Visible. Raises AppError
// naming the template when it is missing or has no row of the turnover.
std::unique_ptr<office::Workbook> MakeReconciliationPaper(office::Office& Office, const QString& Template, bool Visible,
                                                          const TReconciliation& Statement, const TCompany& Seller,
                                                          const TCompany& Buyer);

// Its PDF copy in the archive: documents/Архив/<year>/Акт сверки <INN or name> <from>-<to>.pdf.
QString ArchivedReconciliation(const QString& DataFolder, const TReconciliation& Statement, const TCompany& Buyer);
