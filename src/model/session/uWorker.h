#pragma once

#include <QString>

// The manager: a name, and the number that begins the code of every order saved.
class TWorker {
public:
    TWorker(const QString& Name, qint16 Number) : Name(Name), Number(Number) {}

    QString Name;
    qint32 Number;
};
