#pragma once

#include <QString>

#include <memory>

namespace office {

class Office;

// Starts the office the papers are made in. Visible (a display to show them on): the manager's
// own office, with windows, which keeps the documents open after the program ends and is never
// ended by us. Not visible (tests, a machine without a display): a private headless office, ended
// with the returned handle's shutdown.
std::shared_ptr<Office> StartDocumentsOffice(bool visible);
// The name the manager's own office is found by: the account's, the display's and the login
// session's, each only where there is one.
QString DocumentsOfficePipe(uint Uid, const QString& Display, const QString& Session);

}  // namespace office
