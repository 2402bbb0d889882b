#include "orders/OrderCatalogue.h"

#include "platform/Formats.h"
#include "register/BuyerSearch.h"

#include <QDateTime>

using namespace catalogue;

QStringList CatalogueRowOf(const TProduct& p, const QString& When)
{
    QStringList row(kColumns);
    row[kArticle] = p.Article;
    row[kName] = p.Name;
    row[kMeasure] = p.Measure;
    row[kPrice] = FormatGeneral(p.Price);
    row[kPower] = p.Power;
    row[kHopper] = p.HopperSize;
    row[kMaker] = p.Maker;
    row[kIgnition] = FormatGeneral(p.FirstIgnitionCost);
    row[kChanged] = When;
    return row;
}

bool FillFromCatalogue(const QStringList& Row, TProduct& Line)
{
    Line.Article = Row.value(kArticle);
    Line.Name = Row.value(kName);
    Line.Measure = Row.value(kMeasure);
    Line.Power = Row.value(kPower);
    Line.HopperSize = Row.value(kHopper);
    Line.Maker = Row.value(kMaker);
    bool read = true;
    Line.Price = 0;
    Line.FirstIgnitionCost = 0;
    if (!Row.value(kPrice).isEmpty() && !ParseReal(Row.value(kPrice), Line.Price)) {
        Line.Price = 0;
        read = false;
    }
    if (!Row.value(kIgnition).isEmpty() && !ParseReal(Row.value(kIgnition), Line.FirstIgnitionCost)) {
        Line.FirstIgnitionCost = 0;
        read = false;
    }
    return read;
}

QVector<QStringList> CatalogueChanges(const TRows& Known, const TProducts& Lines, const QString& When)
{
    TRows changes;
    for (const TProduct& line : Lines) {
        if (line.Deleted())
            continue;
        QStringList row = CatalogueRowOf(line, When);
        const int at = Known.IndexOf(KeyOf(row));
        if (at >= 0) {
            const QStringList& known = Known.Rows()[at];
            if (!line.PriceToCatalogue)
                row[kPrice] = known.value(kPrice);
            // The entry keeps its own spelling of what makes its key.
            for (int column : {kArticle, kName})
                if (SearchKey(row[column]) == SearchKey(known.value(column)))
                    row[column] = known.value(column);
            // The date alone changing is no change.
            row[kChanged] = known.value(kChanged);
            if (row == known)
                continue;
            row[kChanged] = When;
        }
        changes.Put({row});
    }
    return changes.Rows();
}

QString CatalogueNow() { return FormatShortDate(QDate::currentDate()) + QTime::currentTime().toString(" hh:mm"); }
