#pragma once
// What a user does with an open document object: its verbs (only "Open", verb 0,
// which opens the object in the desktop's program for its type) and the save of
// that program coming back into the document's record.

#include <vector>

#include "oledocs/document_object.h"

inline constexpr int kPrimaryVerb = 0;
inline constexpr int kOpenVerb = -2;
// A document that is a program or a desktop entry: not opened.
inline constexpr int kRunnableDocumentMessage = 33134;
// A document that could not be opened, with the reason.
inline constexpr int kDocumentNotOpenedMessage = 33135;

// Carries out a verb: 1 when done. Opening an embedded object opens a private
// copy whose saves come back through SaveDocumentObject; a link opens its file.
int DoDocumentVerb(DocumentObject* object, int verb);
// The object's program saved `bytes`: they become the object's contents, the
// storage is committed and the record's head takes the new length (an unchanged
// object leaves the record alone). A StorageStatus; failures are reported.
StorageStatus SaveDocumentObject(DocumentObject& object, const std::vector<uint8_t>& bytes);
