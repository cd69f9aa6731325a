/*
 * Holds two process-wide callbacks, a question and a notice sink, each stored by a setter and
 * called for the views through one function. With no question set the answer is false; with no
 * sink set a notice is dropped.
 */
#include "addressbook/windows/entry_view_hooks.h"

namespace {
EntryViewHookQuestion g_question = nullptr;
}

void SetEntryViewHookQuestion(EntryViewHookQuestion question) { g_question = question; }
EntryViewHookQuestion GetEntryViewHookQuestion() { return g_question; }

bool AskEntryViewHook(EntryViewHookView view, int eventOrCommand, bool hasCurrent) {
  return g_question && g_question(view, eventOrCommand, hasCurrent);
}

namespace {
EntryViewNoticeSink g_sink = nullptr;
}

void SetEntryViewNoticeSink(EntryViewNoticeSink sink) { g_sink = sink; }
EntryViewNoticeSink GetEntryViewNoticeSink() { return g_sink; }

void TellEntryViewHook(EntryViewHookView view, EntryViewNotice notice, const void* currentKey) {
  if (g_sink) g_sink(view, notice, currentKey);
}
