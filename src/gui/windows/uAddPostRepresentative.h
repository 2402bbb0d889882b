#pragma once

#include "windows/ListEntryDialog.h"

// Adds a position of a company's representative, for the company dialog's list of positions.
class TfAddPostRepresentative : public TfListEntry {
    Q_OBJECT
public:
    explicit TfAddPostRepresentative(TParam& param, QWidget* parent = nullptr);
};
