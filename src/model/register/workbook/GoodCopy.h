#pragma once

#include "platform/AppError.h"

#include <QString>

class TRegisterCopy;

// The last register file that a store wrote and the program read back whole, kept beside the
// register: when the register's file is found damaged, putting it back is one step, and the
// journal's stamp still knows it (the copy keeps the stored file's time).
namespace good_copy {

// Where the good copy of the register at Path is kept (".NAME.orderdesk-good.xls" beside it).
QString PathFor(const QString& Register);
// The good copy's path when there is one; empty otherwise.
QString Existing(const QString& Register);

// Reads the register's file as it now stands and, when it says exactly what Expected says,
// keeps it as the good copy. Gives why it did not (empty when it did, or when only the office can
// read the file: then there is nothing to check it by); never raises.
QString Keep(const QString& Register, const TRegisterCopy& Expected);

// Keeps the register's file as it stands as the good copy: the caller knows it reads whole.
// Gives why it could not (empty when it did); never raises.
QString KeepAsIs(const QString& Register);

// Puts the good copy in the register's place; the damaged file is kept beside it under a name
// of its own, given back. Raises AppError naming the file and the cause when it cannot.
QString Restore(const QString& Register);

}  // namespace good_copy

// A register whose file the program's reader found damaged: nothing is written to it. Says what
// is wrong and where the last good copy is.
class RegisterDamagedError : public AppError {
public:
    RegisterDamagedError(const QString& Register, const QString& Why);
    // The good copy's path; empty when there is none.
    const QString& GoodCopy() const { return goodCopy_; }

private:
    RegisterDamagedError(const QString& Register, const QString& Why, const QString& GoodCopy);
    QString goodCopy_;
};
