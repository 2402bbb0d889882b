#pragma once

#include "shell/ListEntryDialog.h"

// Adds a position of a company's representative, for the company dialog's list of positions.
class TfAddPostRepresentative : public TfListEntry {
    Q_OBJECT
public:
    explicit TfAddPostRepresentative(QWidget* parent = nullptr);
};

extern TfAddPostRepresentative* fAddPostRepresentative;
