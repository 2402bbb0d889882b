/*
 * Replaces whole groups of rows sharing an identity, in place where possible.
 */
#include "register/RowsByIdentity.h"

#include <QSet>

qsizetype PutByIdentity(QVector<QStringList>& rows, const QVector<QStringList>& put, const QString& removed,
                        const TIdentityOf& identityOf)
{
    QSet<QString> going;
    if (!removed.isEmpty())
        going.insert(removed);
    for (const QStringList& row : put)
        going.insert(identityOf(row));
    qsizetype at = -1;
    // Going upwards, a removal doesn't shift the rows still to visit, and at ends as the topmost
    // match: for A B A C replacing A, 0.
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        if (going.contains(identityOf(rows[i]))) {
            rows.removeAt(i);
            at = i;
        }
    if (at < 0)
        at = rows.size();
    for (qsizetype i = 0; i < put.size(); ++i)
        rows.insert(at + i, put[i]);
    return at;
}
