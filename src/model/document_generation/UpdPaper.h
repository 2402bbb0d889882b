#pragma once

#include "orders/Vat.h"
#include "payments/Payment.h"
#include "shipments/Shipment.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <utility>

class TCompany;
class TOrder;
namespace office {
class Office;
class Workbook;
}

// The universal transfer document (УПД) of a shipment: for a seller who pays VAT the invoice for
// tax (счёт-фактура) and the transfer act in one (status 1), for one who does not the act alone
// (status 2). Each line's VAT is reckoned as the invoice reckons it.
struct TUpdLine {
    QString article;
    QString name;
    QString unitCode;  // by ОКЕИ; empty for a unit the table does not know
    QString unit;
    quint32 amount = 0;
    qint64 priceWithoutVat = 0;  // kopecks
    qint64 costWithoutVat = 0;
    qint64 vat = 0;
    qint64 costWithVat = 0;
};
struct TUpdFigures {
    int status = 2;
    QVector<TUpdLine> lines;
    qint64 withoutVat = 0, vat = 0, withVat = 0;
    QStringList unknownUnits;  // units printed without a code
};
// Price: each line's price as the order keeps it (line N of the order at index N - 1).
TUpdFigures UpdFigures(const TShipment& Shipment, const QVector<double>& Prices, const TVatSettings& Vat);

// A unit's code by ОКЕИ ("шт." 796, "м" 006, "кг" 166 …); empty for one the table does not know.
QString OkeiCode(const QString& Unit);

// What the paper is filled with besides its lines.
struct TUpdSources {
    TVatSettings vat;
    QString accountant;
    QString manager;  // "Товар (груз) передал"
    QVector<TPayment> payments;  // the order's, for "К платёжно-расчётному документу"
};
using TUpdFields = QVector<std::pair<QString, QString>>;
TUpdFields UpdReplacements(const TShipment& Shipment, const TUpdFigures& Figures, const TCompany& Seller,
                           const TCompany& Buyer, const TUpdSources& Sources);

// A new workbook from Template in Office, filled, shown when Visible: the lines go in above the
// row of the totals ("!упд_без_ндс!"). Raises AppError naming the template when it is missing or
// has no row of the totals.
std::unique_ptr<office::Workbook> MakeUpdPaper(office::Office& Office, const QString& Template, bool Visible,
                                               const TShipment& Shipment, const TOrder& Order, const TCompany& Seller,
                                               const TCompany& Buyer, const TUpdSources& Sources,
                                               QStringList* Notes = nullptr);

// Its PDF copy in the order's archive folder: documents/Архив/<year>/<code> УПД <n>.pdf.
QString ArchivedUpd(const QString& DataFolder, const TOrder& Order, const TShipment& Shipment);
