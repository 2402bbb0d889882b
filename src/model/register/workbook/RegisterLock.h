#pragma once

#include "office/OfficeError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class FileLock;

// The register is held by another copy of this program (the one case in which the old notice
// about an open copy is true).
class RegisterCopyOpenError : public office::DocumentInUseError {
public:
    using office::DocumentInUseError::DocumentInUseError;
};

// This copy of the program holds the register: a second copy would work on its own copy of the
// workbook and one of the two would lose its changes, so it is refused instead. The lock file
// beside the workbook says who holds it and since when.
class TRegisterLock {
public:
    // A copy of the program that is closing holds the register until its last store is done: the
    // opening waits for it (up to a few minutes), and says so once through Waiting.
    using Waiting = std::function<void(const QString& Text)>;
    // Raises RegisterCopyOpenError when another copy holds the register. Holder names who works
    // with it (the manager and the program).
    TRegisterLock(const QString& WorkbookPath, const QString& Holder, const Waiting& Waiting);
    ~TRegisterLock();
    TRegisterLock(const TRegisterLock&) = delete;
    TRegisterLock& operator=(const TRegisterLock&) = delete;

    // The program is closing: what it still does is its last store. A copy started meanwhile
    // waits for it instead of being refused.
    void MarkClosing();
    // The same from any thread, at once, for the copy that holds the register at WorkbookPath: a
    // note beside the lock with this process's number, which a start believes while the process
    // lives (a killed copy's note counts for nothing). Its worker may be busy for seconds before
    // it gets to MarkClosing.
    static void AnnounceClosing(const QString& WorkbookPath);

private:
    std::unique_ptr<FileLock> lock_;
    QByteArray info_;  // what the lock says of this copy
};
