#pragma once

#include "orders/uOrder.h"
#include "register/Catalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Between order lines and the catalogue's entries.

// The entry an order line makes, dated When.
QStringList CatalogueRowOf(const TProduct& Line, const QString& When);
// A line filled from an entry: every field but the quantity. A price or ignition cost that does
// not read stays 0, and false is given.
bool FillFromCatalogue(const QStringList& Row, TProduct& Line);
// What saving Lines changes in the catalogue Known: a new product is added whole; a known one
// takes the line's fields, and its price only when the line asks for it (PriceToCatalogue).
// Entries that would not change are left out; of several lines of one product the last counts.
QVector<QStringList> CatalogueChanges(const catalogue::TRows& Known, const TProducts& Lines, const QString& When);
// Now, as an entry's "changed" column keeps it.
QString CatalogueNow();
