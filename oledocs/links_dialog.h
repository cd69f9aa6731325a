#pragma once
// The Links dialog (command 10317): the linked documents of the open-document
// list, each with its file; a link is updated, its file opened, or its file
// changed. Breaking a link is not offered: a document without its file would
// hold nothing.

#include <string>

#include "oledocs/document_object.h"
#include "platform/ui/window_handle.h"

// The next link of the open list after `previous` (null: the first); null after
// the last. Documents that are not links are passed over.
DocumentObject* GetNextLink(DocumentObject* previous);
// The line the dialog lists for a link: its description and its file.
std::string LinkListText(DocumentObject& link);
// Makes the link point at another file (a regular file the user may read, by its
// canonical path) and stores the document: a StorageStatus, the reason of a
// refused file in *error.
StorageStatus ChangeLinkSource(DocumentObject& link, const std::string& path, std::string* error);
// Whether the linked file is there to be read.
bool LinkSourceAvailable(DocumentObject& link);
// Runs the dialog: 1.
int ShowEditLinksDialog(HWND owner);
