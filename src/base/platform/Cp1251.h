#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251, the code page of the manager's INI files. A character the code page cannot hold
// becomes '?' (or its nearest Latin form), never a broken byte sequence.
QByteArray toCp1251(const QString& text);
QString fromCp1251(const QByteArray& bytes);
// CP866, the DOS code page in which some banks still export their statements.
QString fromCp866(const QByteArray& bytes);
