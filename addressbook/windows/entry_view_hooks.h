#pragma once
// The outside address-book hook's say before the Address Book, Contacts and
// Related Entries views carry out an insert or edit themselves. Filled by the
// integration library (its outside hooks); without it every view goes on as usual.

enum class EntryViewHookView { kAddressBook, kContacts };

// (view, list event or command, whether the list has a current entry) → true when
// the hook took the action over and the view does nothing more.
using EntryViewHookQuestion = bool (*)(EntryViewHookView view, int eventOrCommand, bool hasCurrent);
void SetEntryViewHookQuestion(EntryViewHookQuestion question);
EntryViewHookQuestion GetEntryViewHookQuestion();
bool AskEntryViewHook(EntryViewHookView view, int eventOrCommand, bool hasCurrent);
