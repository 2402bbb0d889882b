#pragma once

#include "shell/ListEntryDialog.h"

// Adds a unit of measure, for the product dialog's list of units.
class TfAddMeasure1 : public TfListEntry {
    Q_OBJECT
public:
    explicit TfAddMeasure1(QWidget* parent = nullptr);
};

extern TfAddMeasure1* fAddMeasure1;
