#pragma once

#include <QString>

class TCompany;
class TRegister;

// Why an item of the settings' lists cannot go, in words: the saved orders with lines in that
// unit, or the buyers (and the seller) whose representative holds that position. Empty when
// nothing uses it: then it may be removed, and no paper made later misses it.
QString MeasureInUse(TRegister& Register, const QString& Measure);
QString PositionInUse(TRegister& Register, const TCompany& Seller, const QString& Position);
