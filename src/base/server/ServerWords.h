#pragma once

#include <QString>

// The server's and libpq's words, as a manager reads them: in Russian whatever language the
// machine or the server is set to, with what to do about the failure.
namespace server_words {

// libpq's own text in Russian from the Russian catalogue libpq ships, for a machine without a
// Russian locale (libpq then speaks English); line by line, what the catalogue does not know
// left as it is.
QString RussianLibpq(const QString& Text);

// A connection refused for Why (libpq's text, the server's within it) in words: the cause in
// Russian when it is one a manager meets (a wrong password, none found, a database or account
// that is not there, a computer the server does not let in, too many connections, a server
// starting or stopping; empty otherwise) and what to do.
struct TConnectWords {
    QString cause;
    QString advice;
};
TConnectWords ConnectWords(const QString& Why);

// A failed statement in words, to follow the server's name: what it did ("слишком долго ждал…",
// "отказал: …") and why (SqlState, the server's Why and Context, the statement Sql that met it),
// and what to do; empty when nothing is known beyond the server's own words.
QString StatementWords(const QString& SqlState, const QString& Why, const QString& Context, const QString& Sql);

// A table of another program where the register would make one of its own, and what to do:
// "уже есть таблица «buyers», сделанная не этой программой…".
QString ForeignTable(const QString& Table);

// What a statement waited for, from the relation named in the server's context or the statement
// itself: "со счётчиком заказов", "с этим заказом" …
QString LockedThing(const QString& Context, const QString& Sql);

}  // namespace server_words
