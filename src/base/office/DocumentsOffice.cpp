#include "office/DocumentsOffice.h"

#include "office/Office.h"

#include <QRegularExpression>
#include <QString>

#include <unistd.h>

namespace office {

QString DocumentsOfficePipe(uint Uid, const QString& Display, const QString& Session)
{
    // One name per account, display and login session: a second session of the account on
    // another display gets its own office, its papers on its own screen.
    QString name = QString("orderdesk_documents_%1").arg(Uid);
    for (const QString& part : {Display, Session})
        if (!part.isEmpty())
            name += "_" + QString(part).replace(QRegularExpression("[^A-Za-z0-9]"), "-");
    return name;
}

std::shared_ptr<Office> StartDocumentsOffice(bool visible)
{
    if (!visible)
        return Office::start();
    Office::Options options;
    options.headless = false;
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
    return Office::attachShared(DocumentsOfficePipe(::getuid(), display, qEnvironmentVariable("XDG_SESSION_ID")),
                                options);
}

}  // namespace office
