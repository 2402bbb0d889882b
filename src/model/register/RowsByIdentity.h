#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Rows that record things with an identity of their own (a bank document's payment parts, a
// shipment's lines), several rows each, kept together.
using TIdentityOf = std::function<QString(const QStringList& Row)>;

// Put among Rows as a register does: the rows of Removed (an identity; empty: none) and of the
// things Put is of go, and Put takes the place of the first of them, or goes after the last.
// Applied twice it gives what applying it once gives. Gives where Put went.
qsizetype PutByIdentity(QVector<QStringList>& Rows, const QVector<QStringList>& Put, const QString& Removed,
                        const TIdentityOf& IdentityOf);
