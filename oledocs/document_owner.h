#pragma once
// What an owner text given for a document names, and whether the user may give
// the document that owner (the command layer's documents and the library's
// storages take owners as texts).

// The answers of CheckDocumentOwner.
enum DocumentOwnerCheck : int {
  kOwnerNotFound = 0,
  kOwnerNotAllowed = 1,        // the user may not see records of that owner
  kOwnerIsUser = 2,
  kPrivateNotAllowed = 3,      // the user may not change owners
  kOwnerIsUserFixedOwners = 4,  // a user, while the user may not change owners
  kOwnerIsGroupByDescription = 5,
  kOwnerIsGroupByName = 6,
};

// Decides for the logged-in user (whose record is in UserRecordBuffer; the users
// file open). `candidate` (13 bytes, may be null) receives the owner the text
// stands for: a group's name for a group given by its description, else the
// text cut to 12 characters. An empty text is 0, private or not.
int CheckDocumentOwner(const char* ownerText, int privateFlag, char* candidate = nullptr);
