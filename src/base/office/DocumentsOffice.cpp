#include "office/DocumentsOffice.h"

#include "office/Office.h"

#include <QString>

#include <unistd.h>

namespace office {

std::shared_ptr<Office> StartDocumentsOffice(bool visible)
{
    if (!visible)
        return Office::start();
    Office::Options options;
    options.headless = false;
    return Office::attachShared(QString("orderdesk_documents_%1").arg(::getuid()), options);
}

}  // namespace office
