#pragma once

#include "shell/uError.h"

#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>
#include <utility>

namespace office {
class Office;
}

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

// Records every box shown through ShowInfo and ShowError while it lives.
struct MessageRecorder {
    MessageRecorder();
    ~MessageRecorder();
    QVector<std::pair<TMessageKind, QString>> boxes;
    TMessageSink previous;
};

}  // namespace testing_support
