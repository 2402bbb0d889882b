/*
 * Keeps one office for the whole process and hands it to whoever makes papers, starting or
 * attaching another only when the kept one no longer runs.
 */
#include "office/DocumentsOffice.h"

#include "office/Office.h"

#include <QGuiApplication>

#include <unistd.h>

namespace office {

namespace {
std::shared_ptr<Office>& current()
{
    static std::shared_ptr<Office> office;
    return office;
}
}  // namespace

bool DocumentsVisible()
{
    const QString platform = QGuiApplication::platformName();
    // Without a GUI application object, or on a platform that draws nothing, there is no display
    // to show papers on.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && platform != "offscreen" &&
           platform != "minimal";
}

std::shared_ptr<Office> DocumentsOffice()
{
    auto& office = current();
    if (office && office->isRunning())
        return office;
    // The user id in the name gives each user a separate office.
    if (DocumentsVisible())
        office = Office::attachShared(QString("orderdesk_documents_%1").arg(::getuid()), Office::Options{false, 60000, QString()});
    else
        office = Office::start();
    return office;
}

void SetDocumentsOffice(std::shared_ptr<Office> office) { current() = std::move(office); }

void EndDocumentsOffice()
{
    if (current())
        current()->shutdown();
    current().reset();
}

}  // namespace office
