/*
 * Fills the shared list-entry dialog with the texts, size and list name for units of measure.
 */
#include "shell/fAddMeasure.h"

TfAddMeasure1* fAddMeasure1 = nullptr;

TfAddMeasure1::TfAddMeasure1(QWidget* parent)
    : TfListEntry({"Добавить единицу измерения", "Введит единицу измерения:", QSize(309, 80), "measure",
                   "Такая единица измерения уже существует"},
                  parent)
{
    setObjectName("TfAddMeasure1");
}
