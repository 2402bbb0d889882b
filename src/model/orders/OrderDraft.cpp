/*
 * Keeps one unsaved order as a JSON file and builds it back. Write turns the order's header, its
 * live lines and the register rows it was opened with into one object, puts that in a side file
 * and then swaps it in for the draft. Read takes the same keys in reverse, so a key renamed on one
 * side must be renamed on the other. Failure to write raises an error, while failure to read gives
 * no order.
 */
#include "orders/OrderDraft.h"

#include "platform/AppError.h"
#include "platform/FileReplace.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace order_draft {

namespace {

QStringList textsOf(const QJsonValue& v)
{
    QStringList texts;
    for (const QJsonValue& t : v.toArray())
        texts << t.toString();
    return texts;
}

// The register's rows an order was read or saved with; none is left out of the file.
void putRows(QJsonObject& o, const char* key, const std::optional<QVector<QStringList>>& rows)
{
    // No rows and an empty list differ: the first leaves the key out, the second writes [], and
    // rowsOf restores each as it was.
    if (!rows)
        return;
    QJsonArray all;
    for (const QStringList& row : *rows)
        all << QJsonArray::fromStringList(row);
    o[key] = all;
}

std::optional<QVector<QStringList>> rowsOf(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QVector<QStringList> rows;
    for (const QJsonValue& row : v.toArray())
        rows << textsOf(row);
    return rows;
}

// Origin goes along because CatalogueChanges compares the line with it; without it every field
// would count as typed anew. Amount is stored as a double, which holds any 32-bit whole number
// exactly.
QJsonObject lineJson(const TProduct& p)
{
    return {{"origin", QJsonArray::fromStringList(p.Origin)},
            {"article", p.Article},
            {"name", p.Name},
            {"power", p.Power},
            {"hopper", p.HopperSize},
            {"amount", double(p.Amount)},
            {"measure", p.Measure},
            {"price", p.Price},
            {"ignition", p.FirstIgnitionCost},
            {"maker", p.Maker},
            {"priceToCatalogue", p.PriceToCatalogue}};
}

// A key that is missing or of another type gives an empty text, 0 or false, not an error.
TProduct lineOf(const QJsonObject& o)
{
    TProduct p;
    p.Article = o["article"].toString();
    p.Name = o["name"].toString();
    p.Power = o["power"].toString();
    p.HopperSize = o["hopper"].toString();
    p.Amount = quint32(o["amount"].toDouble());
    p.Measure = o["measure"].toString();
    p.Price = o["price"].toDouble();
    p.FirstIgnitionCost = o["ignition"].toDouble();
    p.Maker = o["maker"].toString();
    p.PriceToCatalogue = o["priceToCatalogue"].toBool();
    p.Origin = textsOf(o["origin"]);
    return p;
}

}  // namespace

QString PathIn(const QString& DataFolder) { return DataFolder + "/черновик_заказа.json"; }

void Write(const QString& Path, const TOrder& Order)
{
    QJsonArray lines;
    // Deleted lines are dropped for good here, so a restored order holds live lines only.
    for (const TProduct& p : Order.GetProducts())
        if (!p.Deleted())
            lines << lineJson(p);
    QJsonObject draft{{"date", Order.Date.toString(Qt::ISODate)},
                            {"buyer", Order.BuyerName},
                            {"buyerInn", Order.BuyerInn},
                            {"buyerKpp", Order.BuyerKpp},
                            {"number", double(Order.Number)},
                            {"code", Order.Code},
                            {"keepsNumber", Order.KeepsNumber},
                            {"manager", double(Order.ManagerNumber)},
                            {"lines", lines}};
    // What the register held when the order was opened: saving the draft over another manager's
    // later change is refused as from the window.
    putRows(draft, "storedRows", Order.StoredRows);
    putRows(draft, "maybeStoredRows", Order.MaybeStoredRows);
    // The new text is built beside the draft, so an earlier draft stays intact until the swap.
    const QString staged = Path + ".new";
    QFile file(staged);
    const QByteArray bytes = QJsonDocument(draft).toJson();
    // A short write counts as failure, and the flush brings out errors that buffering would hide
    // until closing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is taken before close, which clears the file's error text.
        const QString why = file.errorString();
        file.close();
        QFile::remove(staged);
        throw AppError(QString("Не удалось записать черновик заказа в файл «%1»: %2").arg(Path, why));
    }
    // Closed before the swap, as Windows may refuse to move a file that is still open.
    file.close();
    if (const int error = ReplaceFileSynced(staged, Path); error != 0)
        throw AppError(QString("Не удалось записать черновик заказа в файл «%1»: %2").arg(Path, SystemErrorText(error)));
}

std::optional<TOrder> Read(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Text that does not parse gives a null document, so damaged JSON ends here as well.
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    TOrder order;
    order.Date = QDate::fromString(o["date"].toString(), Qt::ISODate);
    order.BuyerName = o["buyer"].toString();
    order.BuyerInn = o["buyerInn"].toString();
    order.BuyerKpp = o["buyerKpp"].toString();
    order.Number = quint32(o["number"].toDouble());
    order.Code = o["code"].toString();
    order.KeepsNumber = o["keepsNumber"].toBool();
    order.ManagerNumber = quint32(o["manager"].toDouble());
    for (const QJsonValue& line : o["lines"].toArray())
        order.AddProduct(lineOf(line.toObject()));
    order.StoredRows = rowsOf(o["storedRows"]);
    order.MaybeStoredRows = rowsOf(o["maybeStoredRows"]);
    return order;
}

void Remove(const QString& Path) { QFile::remove(Path); }

}  // namespace order_draft
