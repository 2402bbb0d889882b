#pragma once

#include <QString>
#include <stdexcept>

// The one error the program's own layers raise. Its text is written for the manager: the error
// box shows it as it stands.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};
