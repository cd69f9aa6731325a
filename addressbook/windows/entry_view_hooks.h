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

// What the views tell the outside current-record hook: their current entry changed
// (message 1030), they were activated or deactivated, made or closed.
enum class EntryViewNotice { kRefresh, kActivate, kDeactivate, kCreate, kDestroy };
// currentKey: the list's current entry as its rows keep it (the 24-character id,
// then the 16-bit contact number); null when the list has none. Filled by the
// integration library; without it nobody is told.
using EntryViewNoticeSink = void (*)(EntryViewHookView view, EntryViewNotice notice, const void* currentKey);
void SetEntryViewNoticeSink(EntryViewNoticeSink sink);
EntryViewNoticeSink GetEntryViewNoticeSink();
void TellEntryViewHook(EntryViewHookView view, EntryViewNotice notice, const void* currentKey = nullptr);
