#pragma once

#include "shell/uError.h"
#include "shell/uParam.h"

#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>
#include <utility>

namespace office {
class Office;
}
class TDataBase;

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testing_support {

// One private headless office per test program, started on first use and ended when the
// program ends.
std::shared_ptr<office::Office> SharedOffice();
void EndSharedOffice();

// Office processes started by this test program (recognised by their profile folder).
int OwnOfficeProcessCount();

// The empty register made by the build.
QString EmptyRegister();

// A temporary folder holding a copy of the empty register.
struct RegisterCopy {
    RegisterCopy();
    QTemporaryDir dir;
    QString path;
};

// The settings of a run whose register is a fresh copy of the empty one, opened on the shared
// office, installed as the process-wide settings while it lives.
struct ScopedRegister {
    ScopedRegister();
    ~ScopedRegister();
    TDataBase& db();
    RegisterCopy copy;
    std::unique_ptr<TParam> param;
};

// Records every box shown through ShowInfo and ShowError while it lives.
struct MessageRecorder {
    MessageRecorder();
    ~MessageRecorder();
    QVector<std::pair<TMessageKind, QString>> boxes;
    TMessageSink previous;
};

}  // namespace testing_support
