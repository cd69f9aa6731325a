// The requests of the document editor: what each one reads from the block,
// checks, does and answers.

#include "tasks/editor_link.h"

#include <QTemporaryFile>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "addressbook/list/address_book_files.h"
#include "addressbook/windows/note_purge.h"
#include "addressbook/windows/note_rows.h"
#include "addressbook/windows/history_notes.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/programs.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "folders/access.h"
#include "folders/folder_directory.h"
#include "folders/owner_lists.h"
#include "framework/entry_row_head.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "printing/labels.h"
#include "printing/mailing_address.h"
#include "printing/print_commands.h"
#include "tasks/document_dialogs.h"
#include "tasks/document_records.h"
#include "tasks/documents_window_list.h"
#include "tasks/documents_window_rows.h"

#include "tasks/private/editor_link_internal.h"

using namespace editor_link;
using namespace editor_link_internal;

namespace {

// ---- Content --------------------------------------------------------------

int ReadContent(uint8_t* block, EditorConnection& c) {
  c.editorWindow = WindowOfRequest(GetInt(block, kContentWindowAt));
  // A zero continuation starts the read afresh. With other values the value itself is not used:
  // the place to go on from is contentRead, kept in the connection.
  const bool first = GetWord(block, kContinuationAt) == 0;
  // Both lengths are zeroed before the first check, so an early return leaves no length of an
  // earlier piece in the block.
  PutWord(block, kPieceLengthAt, 0);
  PutInt(block, kContentLengthAt, 0);
  // A new document without a template has no stored content, which is an end and not a failure.
  if (c.newDocument && c.templateNumber == 0) return kReadEnd;
  DocumentRecord* buffer = DocumentBuffer();
  if (!buffer) return kFailed;
  int answer = 1;
  if (first) {
    c.contentRead = 0;
    c.readPosition = 0;
    const bool isTemplate = c.newDocument;
    const int32_t number = isTemplate ? c.templateNumber : c.number;
    // A new document takes its first content from its template, which is only read and so not
    // locked. An existing document is locked at once, because its content may be stored back
    // later.
    int status = ReadDocument(number, isTemplate ? kNoLock : kLockNoWait, buffer);
    if (!isTemplate && (status == kLockedByOther1 || status == kLockedByOther2)) {
      // Someone else holds the lock, so the record is read again without one, and the changed
      // answer tells the editor. Only the first piece can carry this answer; later pieces start
      // from 1 again.
      status = ReadDocument(number, kNoLock, buffer);
      answer = kReadLockedElsewhere;
    }
    if (status != 0) return status == kStatusGone ? kReadEnd : kFailed;
    if (!MaySee(*buffer) || (isTemplate && !IsTemplate(*buffer))) {
      // The lock is given back here because lockedPosition is not set yet. With another answer the
      // lock belongs to someone else, and a template was read without one.
      if (answer == 1 && !isTemplate) UnlockDocumentRecord(CurrentDocumentPosition());
      return kFailed;
    }
    // Later pieces read by this position and not by number. It was set to 0 before the record was
    // read, so after a failed first piece the later requests fail too.
    c.readPosition = CurrentDocumentPosition();
    if (!isTemplate) {
      // Only a lock this connection really took is noted. Owner and owner mode come from an
      // existing document; a new one made from a template keeps those of its connection.
      if (answer == 1) c.lockedPosition = c.readPosition;
      c.ownerMode = buffer->word46;
      CopyTextField(c.owner, sizeof c.owner, OwnerOf(*buffer).c_str());
    }
    c.contentTotal = static_cast<uint32_t>(std::max(int32_t{buffer->contentsLength}, 0));
  }
  if (c.readPosition == 0) return kFailed;
  // The comparison keeps the unsigned subtraction from wrapping when contentRead has reached or
  // passed the total.
  const uint32_t left = c.contentTotal > c.contentRead ? c.contentTotal - c.contentRead : 0;
  // An empty document still answers its first request normally, with both lengths 0; only a later
  // request gets kReadEnd. With 10 bytes and pieces of 4, the requests bring 4, 4 and 2 bytes and
  // the fourth gets the end.
  if (!first && left == 0) return kReadEnd;
  const uint32_t want = std::min(left, kDocumentContentPiece);
  uint32_t done = 0;
  if (want > 0) {
    int savedKey = 0;
    // The position in the documents file is put back after the piece is read, so a walk through
    // the file that is under way elsewhere can go on from where it was.
    const uint32_t saved = SaveDocumentPosition(0, &savedKey);
    const int status = ReadDocumentContent(c.contentRead, block + kPieceOffset, want, &done, c.readPosition);
    RestoreDocumentPosition(0, saved, savedKey);
    // Bytes that arrived before an error are still handed out; the error counts only when nothing
    // was read.
    if (status != 0 && done == 0) return first ? kFailed : kReadEnd;
  }
  if (!first && done == 0) return kReadEnd;
  c.contentRead += done;
  PutWord(block, kPieceLengthAt, static_cast<uint16_t>(done));
  PutInt(block, kContentLengthAt, static_cast<int32_t>(c.contentTotal));
  return answer;
}

// Puts what the connection knows into the record's head and leaves the other fields as the caller
// prepared them. Without an entry the key is made from an empty id and contact 0, a type of 0
// becomes kEditorDocument, and an empty owner leaves the record's own. InsertContent passes length
// 0 because no content is written yet; ReplaceContent passes the final length.
void FillHead(DocumentRecord& record, const EditorConnection& c, uint32_t length) {
  record.entry = MakeEntryKey(HasEntry(c) ? c.entryId : "", HasEntry(c) ? c.contactNumber : 0);
  record.documentType = c.type ? c.type : kEditorDocument;
  record.documentNumber = c.number;
  record.word46 = static_cast<uint16_t>(c.ownerMode);
  if (c.owner[0]) CopyTextField(record.owner, sizeof record.owner, c.owner);
  record.contentsLength = static_cast<int32_t>(length);
  CopyTextField(record.title, sizeof record.title, c.name);
}

// The whole content as a new record: the connection's number, or the next free
// one when it is taken. 1, or -1 (nothing stored).
int InsertContent(EditorConnection& c) {
  DocumentRecord* buffer = DocumentBuffer();
  if (!buffer) return kFailed;
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  InitDocumentRecord(buffer);
  // The head goes in with length 0 and gets its real length only after the content is written, so
  // the record never claims bytes that are not there.
  FillHead(*buffer, c, 0);
  if (c.number <= 0) c.number = UnusedNumberAbove(0);
  int status = 0;
  char key[kKeyBufferSize] = {};
  // Another record may have taken the number since it was chosen. If 41 and 42 are taken, the
  // third try stores 43, and c.number keeps 43 for the later requests. The limit keeps the loop
  // from running on without end.
  for (int tries = 0; tries < 10000; ++tries) {
    buffer->documentNumber = c.number;
    // The length is passed by pointer, so it is set again for each try.
    uint32_t length = kDocumentHeadSize;
    status = InsertRecord(kDocumentFile, buffer, &length, key, 0, Main());
    if (status != kStatusDuplicate) break;
    ++c.number;
  }
  int answer = kFailed;
  if (status == 0) {
    const uint32_t position = CurrentDocumentPosition();
    uint32_t done = 0;
    const uint32_t length = static_cast<uint32_t>(c.pending.size());
    // The order matters: content first, then the check that all bytes went out, then the length.
    // If one step fails, the record is discarded below and no half-written document stays.
    if (position != 0 &&
        (length == 0 || WriteDocumentContent(0, c.pending.data(), length, &done, position) == 0) &&
        done == length && StoreDocumentLength(position, length, 0) == 0) {
      c.type = kEditorDocument;
      answer = 1;
      // The new document is locked for the connection like one that was opened. If the lock cannot
      // be had, the content is stored all the same and the answer stays 1.
      if (ReadDocument(c.number, kLockNoWait, buffer) == 0) c.lockedPosition = CurrentDocumentPosition();
    } else if (position != 0) {
      DiscardDocumentRecord(position);
    }
  }
  RestoreDocumentPosition(0, saved, savedKey);
  return answer;
}

// The whole content over the connection's document: the old content stays
// until the new one is written. 1, or -1.
int ReplaceContent(EditorConnection& c) {
  DocumentRecord* buffer = DocumentBuffer();
  if (!buffer) return kFailed;
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  int status = ReadDocument(c.number, kLockNoWait, buffer);
  int answer = kFailed;
  // The document was deleted while the editor had it open. Its text is kept by storing it as a new
  // record, under the same number if that is still free. The position is restored first because
  // InsertContent saves and restores its own.
  if (status == kStatusGone) {
    RestoreDocumentPosition(0, saved, savedKey);
    c.newDocument = 1;
    c.lockedPosition = 0;
    return InsertContent(c);
  }
  if (status == 0 && MayChange(*buffer)) {
    const uint32_t position = CurrentDocumentPosition();
    // The position is noted as soon as the lock is held, so the connection can release it even if
    // the writing below fails.
    c.lockedPosition = position;
    const uint32_t oldLength = static_cast<uint32_t>(std::max(int32_t{buffer->contentsLength}, 0));
    const uint32_t length = static_cast<uint32_t>(c.pending.size());
    uint32_t done = 0;
    // The record gets its new length first, then the content is written, then the record is read
    // again so that the head below is built on its present state. A short write stops the chain
    // before the head is touched.
    if (SetDocumentContentLength(length, oldLength, position) == 0 &&
        (length == 0 || WriteDocumentContent(0, c.pending.data(), length, &done, position) == 0) && done == length &&
        ReadDocument(c.number, kLockNoWait, buffer) == 0) {
      FillHead(*buffer, c, length);
      // The head is written back as raw bytes, so date and time must be in their stored form again
      // before the write.
      buffer->documentDate = PackStoredDate(buffer->documentDateValue);
      buffer->documentTime = PackStoredTime(buffer->documentTimeValue, buffer->documentTime);
      char key[kKeyBufferSize] = {};
      // Only the first kDocumentHeadSize bytes are written, so the content just stored behind them
      // is left alone.
      if (WriteRecordChunkAt(kDocumentFile, buffer, kDocumentHeadSize, key, 0, 0, Main()) == 0) {
        answer = 1;
        // The entry is told of the change only once the head is written. The result is not looked
        // at, since the document is stored by then.
        if (HasEntry(c)) TouchEntryRecord(kEntryChangeDocumentChanged, c.entryId, c.contactNumber, kNoLock);
      }
    }
  }
  RestoreDocumentPosition(0, saved, savedKey);
  return answer;
}

// Gathers the pieces in c.pending and touches the documents file with content only when all have
// come. Each piece repeats the total length: for 100 bytes sent as 60 and 40, the first request
// answers 1 and stores nothing, and the second completes the 100 and runs InsertContent or
// ReplaceContent, whose answer it returns.
int StoreContent(uint8_t* block, EditorConnection& c) {
  // The link refuses what the user may not do, whatever the editor shows.
  if (!(DocumentsRights() & kDocumentsRightChange)) return kFailed;
  const bool first = GetWord(block, kContinuationAt) == 0;
  const uint32_t piece = GetWord(block, kPieceLengthAt);
  const int32_t total = GetInt(block, kContentLengthAt);
  // These values come from the block, so they are checked before they size a buffer or a copy. The
  // negative total must be refused before the cast, which would turn it into a huge number.
  if (piece > kLargestPiece || total < 0 || static_cast<uint64_t>(total) > kLargestDocumentContent) return kFailed;
  if (piece == 0) return 1;
  if (first) {
    // A new first piece drops whatever an unfinished transfer left behind.
    c.pending.clear();
    c.pendingLength = static_cast<uint32_t>(total);
    if (!c.newDocument) {
      DocumentRecord* buffer = DocumentBuffer();
      if (!buffer) return kFailed;
      int savedKey = 0;
      const uint32_t saved = SaveDocumentPosition(0, &savedKey);
      const int status = ReadDocument(c.number, kLockNoWait, buffer);
      // Right and lock are checked with the first piece, so the editor does not send a long
      // document in vain. A document that is gone is let through because ReplaceContent then
      // stores it as a new one.
      const bool allowed = status == kStatusGone || (status == 0 && MayChange(*buffer));
      if (status == 0) c.lockedPosition = CurrentDocumentPosition();
      RestoreDocumentPosition(0, saved, savedKey);
      if (!allowed) return kFailed;
    } else if (HasEntry(c) &&
               TouchEntryRecord(kEntryChangeDocumentAdded, c.entryId, c.contactNumber, kNoLock) != 0) {
      // Nothing is kept of a document whose entry could not be told.
      return kFailed;
    }
  } else if (c.continuation < 0 || c.pending.empty()) {
    return kFailed;
  }
  // The total may not change between pieces, and the pieces may not exceed it: with 60 of 100
  // bytes held, a piece of 50 would make 110. Either case drops everything gathered, and the
  // editor must begin again with a first piece.
  if (static_cast<uint64_t>(total) != c.pendingLength || c.pending.size() + piece > c.pendingLength) {
    c.pending.clear();
    return kFailed;
  }
  c.pending.insert(c.pending.end(), block + kPieceOffset, block + kPieceOffset + piece);
  // An accepted piece leaves a continuation of its own here; while it is negative, a later piece
  // is refused as having no beginning.
  c.continuation = static_cast<int16_t>(GetWord(block, kContinuationAt));
  if (c.pending.size() < c.pendingLength) return 1;
  const int answer = c.newDocument ? InsertContent(c) : ReplaceContent(c);
  c.pending.clear();
  // The connection can live long after the store, so the memory of the content is given back and
  // not just emptied.
  c.pending.shrink_to_fit();
  return answer;
}

// ---- Lists ------------------------------------------------------------------

int ListToFile(EditorConnection& c) {
  // A list asked for again starts over.
  if (c.listFile) EndList(c);
  // Every failure after this must close the files again, which the common failure branch at the
  // end does. On success they stay open for the requests that walk the list.
  if (OpenDocumentsFiles() != 0) {
    c.mergeEntry.reset();
    return kFailed;
  }
  if (!c.mergeEntry) c.mergeEntry = std::make_unique<MergeEntry>();
  c.readOffset = 0;
  c.lastContact = 0;
  // The rows go to a file only this user can read, under a name nobody can guess.
  auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/crv-merge-XXXXXXXX");
  // From here `written` carries the first failure along: each later step runs only while it is
  // true, so the cleaning up stands in one place.
  bool written = file->open();
  HWND list = SourceList(c.listSource);
  if (written && !GetListWindowData(list)) written = false;
  // Binding the window's list replaces the current item list, so that one is pushed first and
  // popped after the loop. The pop happens only when the push succeeded.
  if (written && !PushItemList()) {
    ReportError(32772, 0, 2);
    written = false;
  } else if (written) {
    ItemNode** current = BindListWindowList(list);
    bool anyMarked = false;
    // One marked row is enough to change the choice for the whole list, so all rows are looked at
    // before the first is written.
    for (ItemNode* node = GetFirstItem(); node; node = node->next) anyMarked |= (node->flags & kItemMarked) != 0;
    for (ItemNode* node = GetFirstItem(); node && written; node = node->next) {
      // Marked rows come before everything else: with 3 of 50 rows marked, 3 are written even when
      // currentOnly is set. With none marked, currentOnly leaves just the current row, and
      // otherwise all rows go out.
      if (anyMarked ? !(node->flags & kItemMarked) : (c.currentOnly && (!current || node != *current))) continue;
      // The file takes the id's text: the row's packed id means nothing outside.
      const void* data = node->data;
      if (!data || !RowHasEntryId(data)) continue;
      // Rows have a fixed size: kEntryIdSize bytes of id, then the two bytes of the contact
      // number. Zeroing the row first pads a shorter id, and NextListEntry relies on this layout.
      char row[kListRowSize] = {};
      const RowIdText id = RowEntryId(data);
      std::memcpy(row, id.c_str(), strnlen(id.c_str(), kEntryIdSize));
      const uint16_t contact = RowContactNumber(data);
      std::memcpy(row + kEntryIdSize, &contact, sizeof contact);
      written = file->write(row, kListRowSize) == static_cast<qint64>(kListRowSize);
    }
    if (!PopItemList()) ReportError(32773, 0, 1);
  }
  // Writes may still sit in the file's buffer, so a full disk could show only now; the answer must
  // wait for the flush.
  if (written) written = file->flush();
  if (!written) {
    file->remove();
    c.mergeEntry.reset();
    CloseDocumentsFiles();
    return kFailed;
  }
  // The connection takes over the file. It has to live as long as the list is walked, because the
  // temporary file is removed together with its object.
  c.listFile = std::move(file);
  linkState.listTransferActive = true;
  return 1;
}

// Puts the next entry of the list file into c.mergeEntry, one per request, and passes over rows
// whose entry can no longer be read. At the end of the file, or without a list, the answer is
// kFailed; the same result also goes to the notify window as a message.
int NextListEntry(uint8_t* block, EditorConnection& c) {
  const EditorWindow notifyWindow = WindowOfRequest(GetInt(block, kNotifyWindowAt));
  // The cached fields were looked up for the entry before this one and must not show up in the
  // next letter.
  c.fieldCache = {};
  int answer = kFailed;
  if (c.listFile && c.mergeEntry) {
    for (;;) {
      char row[kListRowSize] = {};
      // The place in the file is kept in readOffset and sought each time. A row read only in part
      // counts as the end.
      if (!c.listFile->seek(c.readOffset) || c.listFile->read(row, kListRowSize) != static_cast<qint64>(kListRowSize))
        break;
      char id[kEntryIdSize + 1] = {};
      std::memcpy(id, row, kEntryIdSize);
      uint16_t contact = 0;
      std::memcpy(&contact, row + kEntryIdSize, sizeof contact);
      auto entry = std::make_unique<EntryRecord>();
      // Only a row for the entry itself (contact 0) can bring contacts, and only for the sources
      // where that choice is offered. A row that names a contact always stands for that one.
      if (contact == 0 && c.contactsFlag && (c.listSource <= 1 || c.listSource == 3)) {
        // A company or individual brings its contacts marked for mailing, one
        // per request; the entry itself when it has none.
        bool found = false;
        uint16_t from = c.lastContact;
        // Each read finds the first record after (id, from), so contact numbers only grow. The
        // loop ends as soon as the record belongs to another id or lies outside the contact
        // numbers.
        while (ReadEntryRecord(rm::kGetGreater, id, from, entry.get()) == 0 &&
               CollateCompare(EntryIdOf(*entry).c_str(), id) == 0 && entry->key.Contact_Number > from &&
               entry->key.Contact_Number <= kLastContactNumber) {
          from = entry->key.Contact_Number;
          const std::string owner(entry->owner, strnlen(entry->owner, kOwnerFieldSize));
          // A contact must carry the mark and also be open to this user under the owner and
          // private-record rules; others are passed over and the search goes on.
          if (entry->splitOffContact != 0 &&
              CanAccessOwner(kCurrentGroupTable, CurrentUserId, entry->privateFlag, owner.c_str(),
                             SeesOthersPrivateRecords() ? kRightSeesOthersPrivate : 0, SecurityOn) == 1) {
            found = true;
            break;
          }
        }
        if (found) {
          // The row's offset stays where it is while contacts are found, so the next request reads
          // the same row. With contacts 3, 7 and 9 and 7 unmarked, the requests bring 3, then 9,
          // and the third moves on to the next row.
          c.lastContact = from;
        } else {
          // Tells an entry whose contacts have all been delivered from one that had none: the
          // first is finished, the second is delivered itself. lastContact goes back to 0 so the
          // next row starts from its first contact.
          const bool hadContacts = c.lastContact != 0;
          c.lastContact = 0;
          c.readOffset += kListRowSize;
          if (hadContacts) continue;
          if (ReadEntryRecord(rm::kGetEqual, id, 0, entry.get()) != 0) continue;
        }
      } else {
        c.readOffset += kListRowSize;
        if (ReadEntryRecord(rm::kGetEqual, id, contact, entry.get()) != 0) continue;
      }
      // The entry with the address and company name its letter takes.
      if (mergeFields.readEntry) mergeFields.readEntry(id, entry->key.Contact_Number, c.mergeEntry.get());
      else PrepareEntryForMerge(*entry, c.mergeEntry.get());
      answer = 1;
      break;
    }
  }
  Notify(notifyWindow, kMergeResultMessage, answer);
  return answer;
}

// ---- History notes ------------------------------------------------------------

int HistoryNote(uint8_t* block, const char* entryId, uint16_t contact) {
  // The text need not end in a zero within the block, so its length is limited by the rest of the
  // block and then by the longest note.
  const size_t length = std::min(FieldLength(block, kNoteTextAt, kBlockSize - kNoteTextAt), kNoteTextLimit);
  const std::string text(reinterpret_cast<const char*>(block + kNoteTextAt), length);
  if (text.empty()) return 1;
  const int setting = HistorySetting(0);
  const bool mayAdd = (NotesRights() & kNotesRightAdd) != 0;
  // Setting 1 writes the note to the entry, 2 to the current user's own record, 3 to both. The
  // right to add notes and a non-empty id matter only for the entry's note, so with setting 3 and
  // no entry the user's note is still written.
  if ((setting == 1 || setting == 3) && mayAdd && entryId && entryId[0]) InsertNoteRecord(text, "", entryId, contact);
  if (setting == 2 || setting == 3) InsertNoteRecord(text, "", CurrentUserId, 0);
  return 1;
}

// ---- Lists the editor shows --------------------------------------------------

// Texts one after another in the block from `at`, each ended by a zero, under a
// count at `at`; stops when the room ends. The count.
int PutTexts(uint8_t* block, size_t at, size_t room, const std::vector<std::string>& texts) {
  size_t to = at + 4;
  int count = 0;
  for (const std::string& text : texts) {
    // Stops at the first text that does not fit and does not try shorter ones behind it, so a
    // text's place in the block equals its index in the source. With room 12, "ab" and "cde" end
    // at 11, and "f" would need 13: the count is 2.
    if (to + text.size() + 1 > at + room) break;
    std::memcpy(block + to, text.c_str(), text.size() + 1);
    to += text.size() + 1;
    ++count;
  }
  PutInt(block, at, count);
  return count;
}

// The lists the editor shows are filled by the program's own list helpers into
// controls nobody sees, under a window of the link's own; their items go to the
// editor as data.
HWND HiddenControl(const char* className) {
  static HWND host;
  // The host window is made at the first call and reused; it is made again only if it has been
  // destroyed.
  if (!IsWindow(host)) {
    WNDCLASS windowClass;
    windowClass.lpszClassName = "CrvEditorLinkHost";
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      return DefWindowProc(window, message, wParam, lParam);
    };
    RegisterClass(windowClass);
    host = CreateWindowEx(0, "CrvEditorLinkHost", "", 0, 0, 0, 10, 10, HWND(), 0);
  }
  // The caller owns the control and must destroy it on every way out, or it stays under the host
  // window.
  return CreateWindowEx(0, className, "", WS_CHILD, 0, 0, 100, 100, host, 1);
}

// Writes the templates as fixed items after a count at `at`: the type at 0, the number at 4 and
// the name in 32 bytes at 8. Items beyond the room of the block are left out, and the count says
// how many really went in.
int PutTemplates(uint8_t* block, size_t at, bool firstItem) {
  HWND listBox = HiddenControl("LISTBOX");
  if (!IsWindow(listBox)) return 0;
  const int count = FillDocumentListBox(listBox, firstItem, false);
  const size_t room = (kBlockSize - at - 4) / kTemplateItemSize;
  int put = 0;
  for (int i = 0; i < count && static_cast<size_t>(put) < room; ++i) {
    int type = 0;
    int32_t number = 0;
    GetDocumentListBoxItem(listBox, i, &type, &number);
    char name[64] = {};
    const auto length = SendMessage(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // The extra byte takes the ending zero, and a negative length, which is how the control
    // reports an error, counts as 0.
    std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessage(listBox, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    CopyTextField(name, 32, text.c_str());
    uint8_t* item = block + at + 4 + put * kTemplateItemSize;
    PutInt(item, 0, type);
    PutInt(item, 4, number);
    std::memcpy(item + 8, name, 32);
    ++put;
  }
  PutInt(block, at, put);
  // The items' data hangs on the list box, so it is freed while the window still exists.
  FreeDocumentListBoxData(listBox);
  DestroyWindow(listBox);
  return put;
}

// Keeps the combo's order, because the editor answers with an index into this list and SaveDialog
// uses that index on a combo filled again.
std::vector<std::string> ComboTexts(HWND combo) {
  std::vector<std::string> texts;
  const auto count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    // Drops the ending zero, which the buffer had room for, from the string's own length.
    text.resize(std::strlen(text.c_str()));
    texts.push_back(text);
  }
  return texts;
}

// A template the editor names: number 0 (no template), or a template the user
// may see.
bool CheckTemplate(int32_t number) {
  if (number == 0) return true;
  // A record of its own is used so that the contents of DocumentBuffer are left as they are.
  auto record = std::make_unique<DocumentRecord>();
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  const bool ok = ReadDocument(number, kNoLock, record.get()) == 0 && IsTemplate(*record);
  RestoreDocumentPosition(0, saved, savedKey);
  return ok;
}

// Mode 0 makes the connection work on a template itself or on a new one, mode 1 deletes a
// template, and mode 2 only lets go of the lock.
int TemplateChoice(uint8_t* block, int index, EditorConnection& c) {
  const int mode = GetInt(block, kChoiceModeAt);
  const int32_t number = GetInt(block, kChoiceNumberAt);
  switch (mode) {
    case 0: {
      // The check comes before the first change, so a refused choice leaves the connection and its
      // lock as they were.
      if (!CheckTemplate(number)) return kFailed;
      ReleaseLock(c);
      const size_t length = FieldLength(block, kChoiceTextAt, kChoiceTextSize);
      std::string text(reinterpret_cast<const char*>(block + kChoiceTextAt), length);
      CopyTextField(c.name, sizeof c.name, text.c_str());
      if (number != 0) {
        c.number = number;
        c.type = kEditorDocument;
        c.newDocument = 0;
      } else {
        c.newDocument = 1;
      }
      c.templateNumber = 0;
      c.templateType = 0;
      // A template belongs to no entry, so the entry is cleared with the flag; otherwise the next
      // store would file it under the old one.
      c.noEntry = 1;
      c.entryId[0] = '\0';
      c.contactNumber = 0;
      c.continuation = -1;
      // The connection waits here for the editor's greeting, which takes its name and state from
      // the pending slot.
      linkState.pending = index;
      return 1;
    }
    case 1: {
      if (!(DocumentsRights() & kDocumentsRightRemove)) return kFailed;
      DocumentRecord* buffer = DocumentBuffer();
      if (!buffer || number == 0) return kFailed;
      int savedKey = 0;
      const uint32_t saved = SaveDocumentPosition(0, &savedKey);
      int answer = kFailed;
      const int status = ReadDocument(number, kLockNoWait, buffer);
      if (status == kLockedByOther1 || status == kLockedByOther2) {
        answer = kReadLockedElsewhere;
      } else if (status == 0) {
        const uint32_t position = CurrentDocumentPosition();
        // A template that a connection of this program works on is not deleted, whichever slot
        // holds it. New documents are left out because their number is not yet that of a stored
        // record.
        bool open = false;
        for (const auto& other : linkState.connections)
          open |= other && !other->newDocument && other->number == number;
        if (IsTemplate(*buffer) && MayChange(*buffer) && !open) {
          uint32_t length = kDocumentRecordSize;
          char key[kKeyBufferSize] = {};
          if (DeleteRecord(kDocumentFile, buffer, &length, key, 0, Main()) == 0) answer = 1;
        }
        // The lock taken for the deletion is given back whenever the record stays.
        if (answer != 1) UnlockDocumentRecord(position);
      }
      RestoreDocumentPosition(0, saved, savedKey);
      return answer;
    }
    case 2: ReleaseLock(c); return 1;
    default: return kFailed;
  }
}

std::string EntryName(const char* id, uint16_t contact) {
  return mergeFields.entryName ? mergeFields.entryName(id, contact) : FormatEntryNameByKey(id, contact);
}

bool MayAttach(const EditorConnection& c) {
  return c.entryId[0] != '\0' && !c.noEntry && (DocumentsRights() & kDocumentsRightAdd);
}

// Modes 1 and 3 fill the block with what the dialog shows, for a new and for an existing document;
// modes 2 and 4 take the answers to them. Nothing is kept between the two requests but the
// connection itself.
int SaveDialog(uint8_t* block, int index, EditorConnection& c) {
  const int mode = GetInt(block, kChoiceModeAt);
  const bool saveAs = GetInt(block, kSaveAsAt) != 0;
  const bool mayChange = (DocumentsRights() & kDocumentsRightChange) != 0;
  HWND combo = HiddenControl("COMBOBOX");
  if (!IsWindow(combo)) return kFailed;
  // The combo is filled in the same way for a question and its answer, so that the owner index the
  // editor sends back means the same line. Modes 1 and 2 start from the current user, 3 and 4 from
  // the document's owner.
  FillOwnerCombo(combo, mode <= 2 ? CurrentUserId : c.owner, mode <= 2 ? 1 : c.ownerMode, 1);
  int answer = 1;
  if (mode == 1 || mode == 3) {
    c.action = 0;
    const bool attach = MayAttach(c);
    PutInt(block, kSaveAttachedAt, attach ? 1 : 0);
    PutInt(block, kSaveAttachEnabledAt, attach ? 1 : 0);
    PutInt(block, kSaveCompanyShownAt, attach ? 1 : 0);
    const std::string entryName = EntryName(c.entryId, c.contactNumber);
    char caption[kSaveAttachTextSize] = {};
    std::snprintf(caption, sizeof caption, Text(kAttachToEntryText).c_str(), entryName.c_str());
    PutText(block, kSaveAttachTextAt, kSaveAttachTextSize, caption);
    // Only a contact has a company to show: the record with the same id and contact number 0.
    const std::string company = c.contactNumber != 0 ? EntryName(c.entryId, 0) : "";
    PutText(block, kSaveCompanyAt, kSaveCompanySize, company.c_str());
    PutInt(block, kSaveOwnerEnabledAt, IsWindowEnabled(combo) ? 1 : 0);
    PutTexts(block, kSaveOwnersAt, kSaveOwnersSize, ComboTexts(combo));
    PutInt(block, kSaveOwnerSelectedAt, static_cast<int32_t>(SendMessage(combo, CB_GETCURSEL, 0, 0)));
    if (mode == 1) {
      PutTemplates(block, kSaveTemplatesAt, true);
      // The name given in the New Document screen stays the one offered; a
      // document never named is offered as a new one.
      const std::string name = c.name[0] ? std::string(c.name) : Text(kNewDocumentNameText);
      PutText(block, kSaveNameAt, kSaveNameSize, name.c_str());
    } else {
      std::string name = c.name;
      const std::string suffix = Text(kCopySuffixText);
      // The name gets the copy suffix when saving must lead to a second document. A name that
      // already has it is left alone, so copies of copies do not grow. The cut to 31 characters
      // leaves room for the ending zero in the 32 bytes of c.name.
      if ((saveAs || (!mayChange && c.entryId[0])) && !name.empty() && name.find(suffix) == std::string::npos)
        name = (name + suffix).substr(0, 31);
      PutText(block, kSaveNameAt, kSaveNameSize, name.c_str());
    }
  } else if (mode == 2 || mode == 4) {
    // The editor's wish to attach counts only if MayAttach agrees now, whatever the dialog showed
    // earlier.
    const bool attached = GetInt(block, kSaveAttachedAt) != 0 && MayAttach(c);
    const size_t length = FieldLength(block, kSaveNameAt, kSaveNameSize);
    const std::string name(reinterpret_cast<const char*>(block + kSaveNameAt), length);
    const int owner = GetInt(block, kSaveOwnerChoiceAt);
    // The index comes from the editor and is checked against the combo just filled. If it is out
    // of range or the combo is disabled, the owner stays as it was.
    if (owner >= 0 && IsWindowEnabled(combo) && owner < SendMessage(combo, CB_GETCOUNT, 0, 0)) {
      SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(owner), 0);
      char chosen[kOwnerFieldSize + 1] = {};
      int privateFlag = 0;
      ReadOwnerCombo(combo, chosen, &privateFlag);
      CopyTextField(c.owner, sizeof c.owner, chosen);
      c.ownerMode = privateFlag;
    }
    if (mode == 2) {
      const int32_t templateNumber = GetInt(block, kSaveTemplateNumberAt);
      if (!CheckTemplate(templateNumber)) {
        DestroyWindow(combo);
        return kFailed;
      }
      if (!attached) BindEntry(c, "", 0);
      c.templateNumber = templateNumber;
      c.templateType = templateNumber ? kEditorDocument : 0;
      c.newDocument = 1;
      if (!c.owner[0]) CopyTextField(c.owner, sizeof c.owner, CurrentUserId);
    } else {
      const bool wasAttached = HasEntry(c);
      // Any of these turns the save into a new record and leaves the old one untouched: changing
      // the name from "Offer" to "Offer 2" gives a second document. Attaching or detaching does
      // the same, as does a missing right to change an entry's document.
      if ((name != c.name) || saveAs || attached != wasAttached || (!mayChange && c.entryId[0])) c.newDocument = 1;
      if (!attached) {
        BindEntry(c, "", 0);
        c.templateNumber = 0;
        c.templateType = kEditorDocument;
        c.rowNode = nullptr;
      }
      if (c.newDocument) {
        // The lock belongs to the old document and must go before the number changes. If the new
        // number is taken before the content arrives, InsertContent moves on to the next one.
        ReleaseLock(c);
        c.number = UnusedNumberAbove(0);
      }
    }
    CopyTextField(c.name, sizeof c.name, name.c_str());
    linkState.pending = index;
  } else {
    answer = kFailed;
  }
  DestroyWindow(combo);
  return answer;
}

// Mode 1 tells the editor which lists have rows and which to preselect; mode 2 stores the choice
// that ListToFile and NextListEntry then work by.
int ListSourceDialog(uint8_t* block, EditorConnection& c) {
  const int mode = GetInt(block, kSourceModeAt);
  if (mode == 1) {
    for (size_t at = kSourceOfferedAt; at < kSourceSelectedAt + 8; at += 4) PutInt(block, at, 0);
    const int sources[] = {1, 2, 3, 4};  // Address Book, Contacts, Hotlist, Related Entries
    // Indexed by the source number itself, so element 0 stays unused and false.
    bool offered[5] = {};
    for (int source : sources) {
      offered[source] = CountListRows(SourceList(source)).rows > 0;
      PutInt(block, kSourceOfferedAt + (source - 1) * 4, offered[source] ? 1 : 0);
    }
    int selected = 0;
    switch (GetViewWindowKind(GetCurrentEntryView())) {
      case kKindAddressBook: selected = 1; break;
      case kKindContacts: selected = 2; break;
      case kKindHotlist: selected = 3; break;
      case kKindRelatedEntries: selected = 4; break;
      default: break;
    }
    // The list in view is preselected if it has rows. Otherwise the first one with rows is taken
    // in the order 1, 3, 2, 4: if only 2 and 4 have rows, it is 2. With none, the selection stays
    // 0.
    if (!selected || !offered[selected])
      for (int source : {1, 3, 2, 4})
        if (offered[source]) {
          selected = source;
          break;
        }
    PutInt(block, kSourceSelectedAt, selected);
    PutInt(block, kSourceContactsOfferedAt, selected == 1 || selected == 3 ? 1 : 0);
    return 1;
  }
  if (mode == 2) {
    const int source = GetInt(block, kSourceSelectedAt);
    if (source < 0 || source > 4) return kFailed;
    c.listSource = source;
    c.contactsFlag = (source == 1 || source == 3) && GetInt(block, kSourceContactsAt) != 0;
    // A source of 0 is stored as no list but answered as a failure, so the editor does not go on
    // with a merge.
    return source ? 1 : kFailed;
  }
  return kFailed;
}

// Sets the connection up as a new document based on the template whose title is the standard
// letter or fax text. If none is found, templateNumber stays 0 and ReadContent later reports an
// empty start.
int StandardDocument(int code, int index, EditorConnection& c) {
  c.action = 0;
  c.templateNumber = 0;
  c.templateType = kEditorDocument;
  const std::string wanted = Text(code == kStandardLetter ? kStandardLetterText : kStandardFaxText);
  auto record = std::make_unique<DocumentRecord>();
  int savedKey = 0;
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  char key[kKeyBufferSize] = {};
  for (int operation = rm::kGetFirst;; operation = rm::kGetNext) {
    std::memset(record.get(), 0, sizeof *record);
    uint32_t length = sizeof *record;
    if (GetVariableRecord(operation, kDocumentFile, record.get(), &length, key, kEntryKey, kNoLock, Main()) != 0)
      break;
    // The walk follows the entry key, where records with an empty id sort first. The first record
    // that has an entry therefore ends the search, and the documents of entries are not read
    // through.
    if (record->entry.IDentification[0] != '\0') break;
    // A title that fills its field has no ending zero; the extra byte supplies it for the
    // comparison.
    char name[sizeof record->title + 1] = {};
    std::memcpy(name, record->title, sizeof record->title);
    if (MaySee(*record) && CollateCompare(name, wanted.c_str()) == 0) {
      c.templateNumber = record->documentNumber;
      c.templateType = record->documentType;
      break;
    }
  }
  RestoreDocumentPosition(0, saved, savedKey);
  c.noEntry = c.entryId[0] ? 0 : 1;
  c.newDocument = 1;
  CopyTextField(c.name, sizeof c.name, Text(kNewDocumentNameText).c_str());
  c.ownerMode = 0;
  CopyTextField(c.owner, sizeof c.owner, CurrentUserId);
  linkState.pending = index;
  return 1;
}

// Request 6: the editor has gone.

int EditorClosing(HWND frame) {
  // While a connection is still open the link stays up: the request is answered but nothing is
  // closed.
  for (const auto& slot : linkState.connections)
    if (slot) return 1;
  if (IsWindow(frame)) SetForegroundWindow(frame);
  linkState.editorClosing = true;
  // The flags are copied and cleared before the handler runs, since it repeats the frame's close
  // or the folder command, and a flag left set would be acted on again.
  const bool close = linkState.closeRequested;
  const bool folder = linkState.folderCommandDeferred;
  linkState.closeRequested = false;
  linkState.folderCommandDeferred = false;
  linkState.fallbackWindow = 0;
  if (transport.close) transport.close();
  // A folder dialog that asked the editor to go goes on with its choice; the
  // frame's own close waits only when no such dialog asked.
  const HWND dialog = GetFolderDialogWindow();
  const bool dialogAnswered = close && IsWindow(dialog);
  if (dialogAnswered) PostMessage(dialog, kEditorFolderAnswer, 1, 0);
  if ((close && !dialogAnswered) || folder) RunEditorGoneHandler(close && !dialogAnswered, folder);
  return 1;
}

// Request 17: the editor stays (its user kept a document open).
int EditorStays() {
  const HWND dialog = GetFolderDialogWindow();
  // A folder dialog that waits for the editor gets 0 here, where EditorClosing posts 1, so it
  // learns that the editor stays.
  if (linkState.closeRequested && IsWindow(dialog)) PostMessage(dialog, kEditorFolderAnswer, 0, 0);
  linkState.closeRequested = false;
  linkState.editorClosing = false;
  linkState.folderCommandDeferred = false;
  RunEditorStaysHandler();
  return 1;
}

// These requests work from the argument or the link's state alone and are served even without a
// block. kMergeFieldNames does write one, but its case fetches it itself and answers kFailed when
// there is none.
bool NeedsBlock(int code) {
  switch (code) {
    case kEditorClosing:
    case kMergeFieldNames:
    case kReset:
    case kListAvailable:
    case kRegisterWindow:
    case kEndConnection:
    case kEditorStartedConnection:
    case kHistoryNotesOn:
    case kEditorInDialog: return false;
    default: return true;
  }
}

bool Refused(int code) {
  return code < 1 || code > kEditorInDialog || code == 5 || code == 8 || code == 18 || code == 25 || code == 29;
}

// The index of a request: at offset 36 for the content requests, else at 0.
int IndexOf(const uint8_t* block, int code) {
  return GetInt(block, code == kReadContent || code == kChooseNumber || code == kStoreContent ||
                                   code == kDocumentStored
                               ? kContentIndexAt
                               : kIndexAt);
}

}  // namespace

LRESULT EditorLinkDispatch(HWND frame, UINT, WPARAM code, LPARAM argument) {
  const int request = static_cast<int>(code);
  // Refused codes get 0 before the transport is looked at, so they are told apart from kNoLink.
  if (Refused(request)) return 0;
  if (!NeedsBlock(request)) return EditorLinkRequestHandler(nullptr, request, frame, argument);
  uint8_t* block = transport.block ? transport.block() : nullptr;
  if (!block || !transport.isOpen || !transport.isOpen()) return kNoLink;
  return EditorLinkRequestHandler(block, request, frame, argument);
}

// The first switch serves requests that name no connection or work on the pending one. All others
// go on to the second, which runs only after the index from the block has led to an open
// connection.
LRESULT EditorLinkRequestHandler(uint8_t* block, int code, HWND frame, LPARAM argument) {
  switch (code) {
    case kEditorClosing: return EditorClosing(frame);
    case kReset: return EditorStays();
    case kEditorInDialog: {
      const int peer = transport.peer ? transport.peer() : 0;
      // The argument says whether a dialog opens or closes. Being a set, it holds a peer once
      // however often it reports, and one closing report removes it.
      if (argument) linkState.peersInDialog.insert(peer);
      else linkState.peersInDialog.erase(peer);
      return 1;
    }
    case kListAvailable:
      return CountListRows(SourceList(1)).rows > 0 || CountListRows(SourceList(3)).rows > 0 ||
                     CountListRows(SourceList(2)).rows > 0
                 ? 1
                 : 0;
    case kHistoryNotesOn: return HistorySetting(0) != 0 ? 1 : kFailed;
    case kRegisterWindow: {
      linkState.editorClosing = false;
      const EditorWindow window = WindowOfRequest(static_cast<int32_t>(argument));
      EditorConnection* c = Slot(linkState.pending);
      // No connection waits, so the window is kept only as the fallback, and kFailed tells the
      // editor it has no document to open.
      if (!c) {
        linkState.fallbackWindow = window;
        return kFailed;
      }
      const int index = linkState.pending;
      c->editorWindow = window;
      linkState.fallbackWindow = window;
      int low = c->openedBySystem ? 1 : c->action;
      if (!c->openedBySystem && (c->action == kStandardLetter || c->action == kStandardFax)) {
        // The action is copied first because StandardDocument sets c.action to 0, while the answer
        // must still carry it.
        const int action = c->action;
        StandardDocument(action, index, *c);
        low = action;
      }
      // Index and action share one number: slot 3 with a low part of 1 gives 0x30001. The slot
      // stays pending, because the greeting that follows still needs it.
      return (index << 16) | (low & 0xFFFF);
    }
    case kEndConnection: {
      const int index = static_cast<int>(argument & 0xFFFF);
      if (!Slot(index)) return kFailed;
      EndConnection(index);
      return 1;
    }
    case kEditorStartedConnection: {
      // The editor opened this document itself, so there is no row in a Documents window to tie it
      // to. It is bound to the current entry if there is one.
      const int index = NewConnection(nullptr);
      if (index < 0) return kFailed;
      EditorConnection& c = *linkState.connections[index];
      c.newDocument = 1;
      c.number = 0;
      char id[kEntryIdSize + 1] = {};
      uint16_t contact = 0;
      if (CurrentEntry(id, &contact)) BindEntry(c, id, contact);
      else BindEntry(c, "", 0);
      CopyTextField(c.owner, sizeof c.owner, CurrentUserId);
      linkState.pending = index;
      return index;
    }
    case kMergeFieldNames: {
      if (!block) block = transport.block ? transport.block() : nullptr;
      if (!block) return kFailed;
      // The names without the address block, as the editor's list offers them.
      return PutTexts(block, kListCountAt, kBlockSize - kListCountAt,
                      mergeFields.names ? mergeFields.names() : MergeFieldNames(false));
    }
    case kGreeting: {
      linkState.editorClosing = false;
      EditorConnection* c = Slot(linkState.pending);
      if (!c) return kFailed;
      const int index = linkState.pending;
      // The pending slot is used up by its greeting; a second greeting without a new connection is
      // refused.
      linkState.pending = -1;
      // Clears everything up to and including the last greeting field, so no data of an earlier
      // request goes back with the answer.
      std::memset(block, 0, kGreetingActionAt + 4);
      PutText(block, kGreetingNameAt, kGreetingNameSize, c->name);
      PutInt(block, kGreetingIndexAt, index);
      PutInt(block, kGreetingSourceAt, c->listSource);
      PutInt(block, kGreetingNoEntryAt, HasEntry(*c) ? 0 : 1);
      PutInt(block, kGreetingActionAt, c->action);
      const bool mayChange = (DocumentsRights() & kDocumentsRightChange) != 0;
      if (c->templateNumber && HasEntry(*c)) return mayChange ? kGreetingTemplateMayChange : kGreetingTemplateReadOnly;
      return mayChange || !HasEntry(*c) ? kGreetingMayChange : kGreetingReadOnly;
    }
    case kTemplateList:
      return PutTemplates(block, kListCountAt, GetInt(block, 0) != 0);
    default: break;
  }
  const int index = IndexOf(block, code);
  EditorConnection* c = Slot(index);
  if (!c) return kFailed;
  switch (code) {
    case kReadContent: return ReadContent(block, *c);
    case kChooseNumber:
      // The search starts above the number already chosen, so asking again brings another one. An
      // existing document keeps its number.
      if (c->newDocument) c->number = UnusedNumberAbove(c->number);
      return 1;
    case kStoreContent: return StoreContent(block, *c);
    case kDocumentStored:
      if (HasEntry(*c)) RefreshEditorDocumentRow(index);
      // From now on a store replaces this record through ReplaceContent; until this request each
      // complete store would insert another one.
      c->newDocument = 0;
      return 1;
    case kReadEntry: {
      char id[kEntryIdSize + 1] = {};
      uint16_t contact = 0;
      if (!CurrentEntry(id, &contact)) return kFailed;
      if (!c->mergeEntry) c->mergeEntry = std::make_unique<MergeEntry>();
      return ReadEntry(id, contact, c->mergeEntry.get()) == 0 ? 1 : kFailed;
    }
    case kMergeField: {
      const size_t length = FieldLength(block, kFieldNameAt, kFieldNameSize);
      const std::string name(reinterpret_cast<const char*>(block + kFieldNameAt), length);
      char value[kFieldNameSize] = {};
      int answer;
      if (mergeFields.resolve) {
        answer = mergeFields.resolve(c->mergeEntry.get(), name.c_str(), value, &c->fieldCache);
      } else {
        // No address block: the editor lays out its letters itself.
        MergeFieldOptions options;
        options.cache = &c->fieldCache;
        answer = MergeFieldResolver(options, c->mergeEntry.get(), name.c_str(), value);
      }
      // Guarantees an ending zero before the value is copied, whatever the resolver put into the
      // last byte.
      value[sizeof value - 1] = '\0';
      PutText(block, kFieldNameAt, kFieldNameSize, value);
      Notify(WindowOfRequest(GetInt(block, kNotifyWindowAt)), kMergeResultMessage, answer);
      return answer;
    }
    case kEndMerge:
      c->mergeEntry.reset();
      c->fieldCache = {};
      return 1;
    case kListToFile: return ListToFile(*c);
    case kNextListEntry: return NextListEntry(block, *c);
    case kEndList: EndList(*c); return 1;
    case kHistoryNote: return HistoryNote(block, HasEntry(*c) ? c->entryId : "", c->contactNumber);
    case kMergeHistoryNote: {
      // Without a merged entry there is nobody to write the note for, which is not an error.
      // Otherwise the note goes to the entry being merged and not to the one the connection's
      // document belongs to.
      if (!c->mergeEntry) return 1;
      const std::string id = EntryIdOf(c->mergeEntry->record);
      return HistoryNote(block, id.c_str(), c->mergeEntry->record.key.Contact_Number);
    }
    case kTemplateChoice: return TemplateChoice(block, index, *c);
    case kSaveDialog: return SaveDialog(block, index, *c);
    case kListSourceDialog: return ListSourceDialog(block, *c);
    case kMarkedRows: {
      const ListCount count = c->listSource ? CountListRows(SourceList(c->listSource)) : ListCount{};
      PutInt(block, kRowCountAt, count.rows);
      // The two results travel apart: the number of rows in the block, and whether any are marked
      // as the answer. Without a chosen list both are 0.
      return count.marked > 0 ? 1 : 0;
    }
    // Takes effect with the next ListToFile, and there only if no row is marked.
    case kCurrentOnly: c->currentOnly = 1; return 1;
    case kAllRows: c->currentOnly = 0; return 1;
    case kStandardLetter:
    case kStandardFax: return StandardDocument(code, index, *c);
    case kConnectionDocument:
      PutText(block, kDocumentNameAt, kDocumentNameSize, c->name);
      PutInt(block, kDocumentTypeAt, c->type);
      PutInt(block, kDocumentNumberAt, c->number);
      return 1;
    default: return 1;
  }
}
