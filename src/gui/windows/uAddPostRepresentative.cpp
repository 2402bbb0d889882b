/*
 * Supplies the base entry dialog with the captions, size, key and duplicate message for positions
 * of representatives.
 */
#include "windows/uAddPostRepresentative.h"

TfAddPostRepresentative::TfAddPostRepresentative(TParam& param, QWidget* parent)
    : TfListEntry({"Введите должность", "Введите должность:", QSize(309, 72), "post_representative",
                   "Такая должность уже существует"},
                  param, parent)
{
    setObjectName("TfAddPostRepresentative");
}
