#pragma once

#include "orders/uOrder.h"

#include <QString>

#include <optional>

// An order the order window held unsaved when the manager's session ended (a logout) and could not
// save: its date, buyer, lines, and number and code when it was saved before. It waits in the data
// folder for the next start, which offers it back.
namespace order_draft {

QString PathIn(const QString& DataFolder);
// Written whole or not at all. Raises AppError naming the file.
void Write(const QString& Path, const TOrder& Order);
// None when there is no draft or it cannot be read (then it is left where it is for a person).
std::optional<TOrder> Read(const QString& Path);
void Remove(const QString& Path);

}  // namespace order_draft
