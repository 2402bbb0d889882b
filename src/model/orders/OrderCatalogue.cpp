#include "orders/OrderCatalogue.h"

#include "platform/Formats.h"
#include "register/BuyerSearch.h"

#include <QDateTime>

using namespace catalogue;

QStringList CatalogueRowOf(const TProduct& p, const QString& When, const QString& Who)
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
    row[kChangedBy] = Who;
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

QVector<TChange> CatalogueChanges(const TRows& Known, const TProducts& Lines, const QString& When,
                                  const QString& Who)
{
    TRows changed;
    for (const TProduct& line : Lines) {
        if (line.Deleted())
            continue;
        const QStringList row = CatalogueRowOf(line, When, Who);
        const QString key = KeyOf(row);
        const bool fromEntry = !line.Origin.isEmpty() && KeyOf(line.Origin) == key;
        const int at = Known.IndexOf(key);
        if (at < 0) {
            // Removed (or renamed) since the line took it: the manager's catalogue stays as he
            // or another left it.
            if (fromEntry)
                continue;
            changed.Put({row});
            continue;
        }
        const QStringList& known = Known.Rows()[at];
        QStringList next = Whole(known);
        for (int column : {kArticle, kName, kMeasure, kPower, kHopper, kMaker, kIgnition}) {
            if (fromEntry && row[column] == line.Origin.value(column))
                continue;  // not the manager's change: the entry's own, perhaps newer, stays
            // The entry keeps its own spelling of what makes its key.
            if ((column == kArticle || column == kName) && SearchKey(row[column]) == SearchKey(known.value(column)))
                continue;
            next[column] = row[column];
        }
        if (line.PriceToCatalogue)
            next[kPrice] = row[kPrice];
        // The date alone changing is no change.
        if (next.mid(0, kChanged) == known.mid(0, kChanged))
            continue;
        next[kChanged] = When;
        next[kChangedBy] = Who;
        changed.Put({next});
    }
    // Each made from the entry it changes as Known has it; a new product from none.
    QVector<TChange> changes;
    for (const QStringList& row : changed.Rows()) {
        const int at = Known.IndexOf(KeyOf(row));
        changes << TChange{at >= 0 ? Known.Rows()[at] : QStringList(), row};
    }
    return changes;
}

QString CatalogueNow() { return FormatShortDate(QDate::currentDate()) + QTime::currentTime().toString(" hh:mm"); }
