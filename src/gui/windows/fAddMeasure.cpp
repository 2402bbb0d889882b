/*
 * Supplies the base entry dialog with the captions, size, key and duplicate message for units of
 * measure.
 */
#include "windows/fAddMeasure.h"

TfAddMeasure1::TfAddMeasure1(TParam& param, QWidget* parent)
    : TfListEntry({"Добавить единицу измерения", "Введит единицу измерения:", QSize(309, 80), "measure",
                   "Такая единица измерения уже существует"},
                  param, parent)
{
    setObjectName("TfAddMeasure1");
}
