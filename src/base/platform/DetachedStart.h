#pragma once

#include <QString>
#include <QStringList>

// Starts a program that is to outlive this one (a mail program's new message) and watches its
// first moments: a launcher that fails says so at once ("no method available"), one that works
// goes on running or ends well. Nothing is killed when the watch ends.
struct TDetachedStart {
    bool started = false;  // it ran and had not failed when the watch ended
    QString failure;       // what it said when it failed (its error output or its exit code)
};
TDetachedStart StartDetachedAndWatch(const QString& Program, const QStringList& Arguments, int WatchMs);
