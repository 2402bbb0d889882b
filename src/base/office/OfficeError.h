#pragma once

#include "platform/AppError.h"

namespace office {

// Every failure of the office, whatever UNO raised, reaches the rest of the program as this.
class OfficeError : public AppError {
public:
    using AppError::AppError;
};

// The office refused a request and said why in its own terms (a source path, an error code):
// `detail` keeps that text for whoever can tell the manager the cause in words.
class OfficeRefusal : public OfficeError {
public:
    OfficeRefusal(const QString& text, const QString& detail) : OfficeError(text), detail_(detail) {}
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

// The document is held by another office or another copy of the program.
class DocumentInUseError : public OfficeError {
public:
    using OfficeError::OfficeError;
};

}  // namespace office
