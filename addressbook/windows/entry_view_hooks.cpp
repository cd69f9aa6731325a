#include "addressbook/windows/entry_view_hooks.h"

namespace {
EntryViewHookQuestion g_question = nullptr;
}

void SetEntryViewHookQuestion(EntryViewHookQuestion question) { g_question = question; }
EntryViewHookQuestion GetEntryViewHookQuestion() { return g_question; }

bool AskEntryViewHook(EntryViewHookView view, int eventOrCommand, bool hasCurrent) {
  return g_question && g_question(view, eventOrCommand, hasCurrent);
}
