#pragma once

#include "windows/ListEntryDialog.h"

// Adds a unit of measure, for the product dialog's list of units.
class TfAddMeasure1 : public TfListEntry {
    Q_OBJECT
public:
    explicit TfAddMeasure1(TParam& param, QWidget* parent = nullptr);
};
