#pragma once

// Local sockets between the program and the helpers it talks to (the document
// editor, the planner) live in the user's runtime folder, which only the user may
// enter, and each end checks that the other runs as the same user: a socket in
// the shared temporary folder could be taken by any account first.

#include <QString>
#include <QtGlobal>

// The user's runtime folder; empty when there is none, or when it is not the
// user's own or is open to anyone else.
QString PrivateSocketFolder();

// The full name of the socket called `name` in that folder; empty when there is
// no private folder or the name is not a plain name.
QString PrivateSocketPath(const QString& name);

// True when the process at the other end of the connected local socket
// `descriptor` runs as this process's user.
bool PeerIsThisUser(qintptr descriptor);
