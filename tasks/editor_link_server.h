#pragma once
// The transport of the document editor link: a local socket server of the main
// window, in the user's runtime folder and open to the user alone. Only a peer
// running as the same user is served (its user id is asked of the socket); each
// of its frames reaches the main frame as message 1038 with the frame's block as
// the request's data, and the answer goes back with the block.
//
// The server listens from the editor's start until the editor says it closes
// (request 6); a peer that goes without ending its connections has them ended.

#include <string>

// Puts the server under the link (GetEditorLinkTransport).
void InstallEditorLinkServer();
// The name a peer connects to; empty while the server does not listen.
std::string EditorLinkServerName();
// Stops listening and drops every peer (tests, the program's end).
void ShutdownEditorLinkServer();
