/*
 * Fills the shared list-entry dialog with the texts, size and list name for positions, and defines
 * its global pointer.
 */
#include "shell/uAddPostRepresentative.h"

TfAddPostRepresentative* fAddPostRepresentative = nullptr;

TfAddPostRepresentative::TfAddPostRepresentative(QWidget* parent)
    : TfListEntry({"Введите должность", "Введите должность:", QSize(309, 72), "post_representative",
                   "Такая должность уже существует"},
                  parent)
{
    setObjectName("TfAddPostRepresentative");
}
