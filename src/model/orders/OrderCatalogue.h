#pragma once

#include "orders/uOrder.h"
#include "catalogue/Catalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Between order lines and the catalogue's entries.

// The entry an order line makes, dated When and signed by the manager Who.
QStringList CatalogueRowOf(const TProduct& Line, const QString& When, const QString& Who = QString());
// A line filled from an entry: every field but the quantity. A price or ignition cost that does
// not read stays 0, and false is given.
bool FillFromCatalogue(const QStringList& Row, TProduct& Line);
// What saving Lines changes in the catalogue Known, each change made from Known's entry: a new
// product is added whole; a known one takes the fields the manager changed in the line since it
// came from the catalogue or the register (every field of a line typed anew), and its price only
// when the line asks for it (PriceToCatalogue). A line that came from an entry no longer there
// (removed since) does not bring it back. Entries that would not change are left out; of several
// lines of one product the last counts.
QVector<catalogue::TChange> CatalogueChanges(const catalogue::TRows& Known, const TProducts& Lines,
                                             const QString& When, const QString& Who = QString());
// Now, as an entry's "changed" column keeps it.
QString CatalogueNow();
