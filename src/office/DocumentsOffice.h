#pragma once

#include <memory>

namespace office {

class Office;

// The office the papers are made in. On a display it is the manager's own office, with windows:
// the documents stay open there after the program ends. Without a display (tests, a server) it is
// a private headless office that lives until EndDocumentsOffice.
std::shared_ptr<Office> DocumentsOffice();
// Whether documents are shown in windows.
bool DocumentsVisible();
// Tests put their own office here.
void SetDocumentsOffice(std::shared_ptr<Office> office);
// At the program's end: a private office is ended; the manager's office goes on.
void EndDocumentsOffice();

}  // namespace office
