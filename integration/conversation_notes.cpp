/*
 * Composes a note for the entry a conversation holds and inserts it in the note file. A kind name,
 * from a poke or from the clipboard command, is first turned into a kind number; both ways end in
 * the one function that checks rights, builds the text, settles the owner, stores the record and
 * hands it to the notes pane. Failures travel through the conversation: the code goes into its
 * last error and the caller gets false. Rights, kind and owner are settled before the note file is
 * opened, so a refusal there stores nothing.
 */
#include "integration/conversation_notes.h"

#include "addressbook/windows/notes_pane.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "integration/dde_commands.h"
#include "integration/dde_handlers.h"
#include "integration/user_rights.h"
#include "oledocs/document_owner.h"
#include "platform/ui/clipboard.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Longest note text in bytes; the zero after a full text lands at index 9215, so the record's text
// field needs 9216.
constexpr std::size_t kNoteTextRoom = 9215;
constexpr int16_t kRightPrivateRefused = 0x100;
constexpr int16_t kRightAddNotes = 0x2;
constexpr int kTextClipboardNoteCommand = 1719;

bool Fail(DdeConversation& conversation, int code) {
  conversation.lastError = code;
  return false;
}

// Strips blanks at the ends, not tabs or line ends; a text of blanks alone comes back empty.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Bare line feeds become CR LF, as the notes window writes lines.
void AppendNoteText(std::string& note, const std::string& text) {
  // The CR is looked for in the incoming text, not in what the note already holds, so a line feed
  // at the very start gets one too; an existing CR LF stays as it is.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) note += '\r';
    note += text[i];
  }
}

// The owner a private note is given: 0 with *out set, else the code.
int ResolvePrivateOwner(const std::string& given, std::string* out) {
  const std::string owner = Trimmed(given);
  if (owner.empty()) {
    *out = CurrentUserId;
    return 0;
  }
  // Room for 12 characters and the zero, matching the 12 that an owner given by name is cut to.
  char candidate[13] = {};
  const int check = CheckDocumentOwner(owner.c_str(), 1, candidate);
  switch (check) {
    case kOwnerIsUser:
    case kOwnerIsGroupByName:
      *out = owner.substr(0, 12);
      return 0;
    case kOwnerIsGroupByDescription:
      *out = candidate;
      return 0;
    case kOwnerNotAllowed:
    case kPrivateNotAllowed:
    case kOwnerIsUserFixedOwners:
      return kDdeRights;
    // The owner is the clipboard command's third argument, hence the error for argument 3.
    default:
      return DdeArgumentError(3);
  }
}

std::string EntryName(const EntryRecord& entry) {
  char name[325] = {};
  FormatEntryName(&entry, name, 0);
  return name;
}

}  // namespace

bool AddConversationNote(DdeConversation& conversation, const std::string& text, int kind,
                         const std::string& owner, int privateFlag) {
  UserFileRecord user{};
  if (const int status = ReadLoggedInUserRecord(&user)) return Fail(conversation, status);
  // A private note needs bit 0x100 of word 1 clear as well as bit 0x2 of word 4 set; a public one
  // needs just the latter.
  if (privateFlag && (UserRightsWord(user, 1) & kRightPrivateRefused)) return Fail(conversation, kDdeNoteRight);
  if (!(UserRightsWord(user, 4) & kRightAddNotes)) return Fail(conversation, kDdeNoteRight);

  const EntryRecord& entry = conversation.entry;
  std::string body;
  int type = kind;
  switch (kind) {
    case 0: AppendNoteText(body, text); break;
    // Kinds 1 and 7 differ in the opening text alone; both are stored as type 1.
    case 1:
    case 7:
      type = 1;
      body = GetText(kind == 1 ? 660 : 6014);
      AppendNoteText(body, text);
      // The name is left out when not even one character of it would fit after the dash. A longer
      // name is cut below: 9200 bytes of body, 3 for the dash and a 20-character name make 9223,
      // so 12 characters of the name remain.
      if (body.size() < kNoteTextRoom - 3) body += " - " + EntryName(entry);
      break;
    case 2:
    case 3:
      // The text store answers in a buffer of its own: one text at a time.
      body = GetText(kind == 2 ? 629 : 637);
      body += EntryName(entry);
      body += GetText(31);
      AppendNoteText(body, text);
      break;
    case 4:
      body = GetText(1391);
      AppendNoteText(body, text);
      break;
    default:
      return Fail(conversation, kDdeNoNoteKind);
  }
  // Must come before the copy into the record, which relies on this limit and checks no length
  // itself.
  if (body.size() > kNoteTextRoom) body.resize(kNoteTextRoom);

  std::string noteOwner = CurrentUserId;
  if (privateFlag) {
    if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 1) != 0)
      return Fail(conversation, kDdeNoteRight);
    const UserFileRecord kept = UserRecordBuffer;
    // The owner check runs with the logged-in user in the global record buffer. The former content
    // is put back and the users file closed before either refusal returns.
    UserRecordBuffer = user;
    const int resolved = ResolvePrivateOwner(owner, &noteOwner);
    UserRecordBuffer = kept;
    CloseDataFile(kUsersFile, MainFileTable());
    // A private note the user may not give is refused alike at every step.
    if (resolved == kDdeRights) return Fail(conversation, kDdeNoteRight);
    if (resolved != 0) return Fail(conversation, resolved);
  }

  auto note = std::make_unique<NoteRecord>();
  InitNoteRecord(note.get());
  note->entry = entry.key;
  note->noteType = static_cast<uint16_t>(type);
  note->noteFlag = static_cast<uint16_t>(privateFlag ? 1 : 0);
  note->noteDateValue = GetTodayDate();
  note->noteTimeValue = GetCurrentClockTime();
  CopyTextField(note->accessOwner, sizeof note->accessOwner, noteOwner.c_str());
  std::memcpy(note->text, body.data(), body.size());
  note->text[body.size()] = '\0';

  if (const int status = OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 1)) return Fail(conversation, status);
  // The stored length covers the fixed part and the text actually used, without its zero: a
  // 20-byte body gives kNoteTextOffset + 20.
  uint32_t length = static_cast<uint32_t>(body.size()) + kNoteTextOffset;
  char key[kNoteKeySize] = {};
  const int status = InsertRecord(kNoteFile, note.get(), &length, key, 0, MainFileTable());
  if (status == 0) {
    uint32_t position = 0;
    uint32_t positionLength = sizeof position;
    char positionKey[256] = {};
    // Asked while the file is still open after the insert, because the pane takes the new record's
    // position along with the note.
    GetRecordPosition(kNoteFile, &position, &positionLength, positionKey, 0, MainFileTable());
    // The identification may fill its field with no zero at the end, so its length is bounded by
    // the field size.
    const std::string id(entry.key.IDentification, strnlen(entry.key.IDentification, sizeof entry.key.IDentification));
    AddNoteToNotesPane(id.c_str(), entry.key.Contact_Number, *note, position);
  }
  CloseDataFile(kNoteFile, MainFileTable());
  if (status != 0) return Fail(conversation, status);
  return true;
}

bool IsNoteKindName(const std::string& name) {
  for (int text = 1490; text <= 1495; ++text)
    if (CollateCompare(name.c_str(), GetText(text)) == 0) return true;
  return false;
}

bool AddNoteByKindName(DdeConversation& conversation, const std::string& kindName, const std::string& text,
                       const std::string& owner, int privateFlag) {
  // Indexed by the distance from text 1490: 1494 gives kind 4 and 1495 gives kind 7.
  // IsNoteKindName must cover the same six texts.
  static constexpr int kKinds[] = {0, 1, 2, 3, 4, 7};
  for (int i = 0; i < 6; ++i)
    if (CollateCompare(kindName.c_str(), GetText(1490 + i)) == 0)
      return AddConversationNote(conversation, text, kKinds[i], owner, privateFlag);
  return Fail(conversation, kDdeNoNoteKind);
}

int ExecuteInsertNoteFromClipboardCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                          uint16_t&) {
  const std::string id(conversation.entry.key.IDentification,
                       strnlen(conversation.entry.key.IDentification, sizeof conversation.entry.key.IDentification));
  // A blank identification means the conversation has no current entry to attach a note to.
  if (Trimmed(id).empty()) return Fail(conversation, kDdeNoEntry);
  const char* name = GetText(kTextClipboardNoteCommand);
  if (CollateCompareN(name, args.name.c_str(), static_cast<int>(std::strlen(name))) != 0)
    return Fail(conversation, kDdeNoCommand);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  std::string flagText;
  const int privateFlag = args.Get(2, flagText, 9) ? ReadDdeNumber(flagText) : 0;
  std::string owner;
  args.Get(3, owner, 39);
  int kind = -1;
  // Texts 1510 to 1514 stand for kinds 0 to 4, so kind 7 cannot be asked for here.
  for (int i = 0; i < 5; ++i)
    if (CollateCompare(keyword.c_str(), GetText(1510 + i)) == 0) kind = i;
  if (kind < 0) return Fail(conversation, DdeArgumentError(1));
  const std::optional<std::string> text = GetClipboardText();
  if (!text || text->empty()) return Fail(conversation, kDdeClipboardEmpty);
  return AddConversationNote(conversation, *text, kind, owner, privateFlag) ? 1 : 0;
}
