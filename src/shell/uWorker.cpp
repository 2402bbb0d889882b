/*
 * Defines the shared Worker pointer, null until a worker is assigned.
 */
#include "shell/uWorker.h"

TWorker* Worker = nullptr;
