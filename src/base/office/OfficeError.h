#pragma once

#include "platform/AppError.h"

namespace office {

// Every failure of the office, whatever UNO raised, reaches the rest of the program as this.
class OfficeError : public AppError {
public:
    using AppError::AppError;
};

// The document is held by another office or another copy of the program.
class DocumentInUseError : public OfficeError {
public:
    using OfficeError::OfficeError;
};

}  // namespace office
