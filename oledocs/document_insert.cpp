/*
 * Takes a new document for the current entry from the command's arguments to an object in the open
 * list. AddDocumentCommand makes the same checks whether it is asked to check or to perform, then
 * either reuses a document of that name through FindNamedDocument or fills an InsertObjectChoice.
 * InsertChosenObject turns such a choice into a creation block, has MakeDocumentObject build the
 * object and hands it to the open list. The entry comes from a replaceable source, with the
 * current list row as the fallback, and the rights come from the framework seams and the global
 * user record buffer.
 */
#include "oledocs/document_insert.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "addressbook/list/entry_rows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/window_table.h"
#include "oledocs/document_layer.h"
#include "oledocs/document_owner.h"
#include "oledocs/document_verbs.h"

namespace {

constexpr int kDocumentsRightsWord = 5;
constexpr unsigned kAddDocumentsRight = 0x2;
// Sizes in bytes. Cut shortens longer arguments to them before they are used, so excess length by
// itself is not reported as an error.
constexpr size_t kNameSize = 31;
constexpr size_t kFileNameSize = 255;
constexpr size_t kOwnerTextSize = 39;
// The position every new object starts at.
constexpr int kNewObjectWidth = 100;
constexpr int kNewObjectHeight = 75;

// Empty until SetDocumentEntrySource is called; while it is empty, CurrentDocumentEntry falls back
// to the list row. Setting an empty function brings that fallback back.
DocumentEntrySource entrySource;

// Numbers count from 1 as in the command's syntax: 3 reads arguments[2]. A number past the end and
// an absent argument both give null. The pointer leads into the command, which must outlive it.
const std::string* Argument(const DocumentCommand& command, size_t number) {
  if (number == 0 || number > command.arguments.size()) return nullptr;
  const auto& argument = command.arguments[number - 1];
  return argument ? &*argument : nullptr;
}

// 0 or 1, or -1 for anything else (an absent argument too).
int Flag(const std::string* argument) {
  if (argument == nullptr) return -1;
  if (*argument == "0") return 0;
  if (*argument == "1") return 1;
  return -1;
}

std::string Cut(const std::string& text, size_t size) { return text.substr(0, std::min(text.size(), size)); }

// A regular file the user may read, by its canonical path: empty otherwise.
std::string CanonicalReadableFile(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  // canonical resolves symbolic links and fails for a missing path, so the regular-file test below
  // judges the final target and not a link to it.
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(canonical, error) || error) return {};
  std::string refusal;
  if (!DescribeFile(canonical.string(), false, &refusal)) return {};
  return canonical.string();
}

// The clipboard's data; null when it holds nothing.
const QMimeData* ClipboardData() {
  // The clipboard needs a GUI application, hence the first test. The data stays the clipboard's
  // own: use it at once and neither keep nor delete it.
  if (qGuiApp == nullptr) return nullptr;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && !data->formats().isEmpty() ? data : nullptr;
}

// Works in place. An empty owner and a group key, known by its first character, stay as they are.
// The cast to unsigned char is needed because toupper is undefined for negative char values.
void UpperCaseOwner(char* owner) {
  if (owner[0] == '\0' || owner[0] == kGroupKeyLead) return;
  for (char* c = owner; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

EntryKey CurrentRowEntry() {
  const ItemNode* row = GetCurrentEntryItem();
  if (row == nullptr || row->data == nullptr) return EntryKey{};
  return MakeEntryKey(RowEntryId(row->data).c_str(), RowContactNumber(row->data));
}

}  // namespace

// With no rights function installed the answer is no, so a program that has not set up its seams
// cannot add documents.
bool MayAddDocuments() {
  const auto& rights = GetFrameworkSeams().rightsWord;
  return rights && (rights(kDocumentsRightsWord) & kAddDocumentsRight) != 0;
}

void SetDocumentEntrySource(DocumentEntrySource source) { entrySource = std::move(source); }

EntryKey CurrentDocumentEntry() { return entrySource ? entrySource() : CurrentRowEntry(); }

int DocumentCommandSource(const std::string& source) {
  if (CollateCompare(source.c_str(), GetText(kCommandSourceFileText)) == 0) return 1;
  if (CollateCompare(source.c_str(), GetText(kCommandSourceClipboardText)) == 0) return 0;
  return -1;
}

// A missing entry and a missing right return at once; the later checks all run and leave one code
// in result.
int AddDocumentCommand(int perform, const DocumentCommand& command, int fromFile) {
  const EntryKey entry = CurrentDocumentEntry();
  if (entry.IDentification[0] == '\0' || FindEntryByKey(entry.IDentification, entry.Contact_Number, 1) != 0)
    return kAddDocumentNoEntry;
  // The menus only reflect the right: the command itself holds to it.
  if (!MayAddDocuments()) return kAddDocumentNoRight;
  int result = 0;
  // Keeps the first code: a bad file (-101) followed by an empty name (-102) answers -101. The
  // order of the checks below therefore decides what the caller is told.
  auto fail = [&result](int code) {
    if (result == 0) result = code;
  };
  std::string fileName;
  const QMimeData* data = nullptr;
  if (fromFile) {
    const std::string* file = Argument(command, 2);
    // Only a regular file the user may read goes in, never a directory, a device
    // or a socket, and by its canonical path.
    if (file != nullptr) fileName = CanonicalReadableFile(Cut(*file, kFileNameSize));
    if (fileName.empty()) fail(kAddDocumentBadFile);
  } else {
    data = ClipboardData();
    if (data == nullptr) fail(kAddDocumentNoClipboard);
  }
  const std::string* nameArgument = Argument(command, 3);
  const std::string name = nameArgument != nullptr ? Cut(*nameArgument, kNameSize) : std::string();
  if (name.empty()) fail(kAddDocumentBadName);
  const int privateFlag = Flag(Argument(command, 4));
  if (privateFlag < 0) fail(kAddDocumentBadPrivate);
  // The test below assigns result directly instead of calling fail, so it replaces an earlier
  // code: an empty name (-102) with private "1" and fixed owners answers -28.
  const bool fixedOwners = (UserRecordBuffer.user.rights[0] & kRightFixedOwners) != 0;
  // A private document for a user who may not change owners is refused first of all.
  if (privateFlag == 1 && fixedOwners) result = kAddDocumentOwnerRefused;
  const int show = Flag(Argument(command, 5));
  const int icon = Flag(Argument(command, 6));
  const int link = Flag(Argument(command, 7));
  if (show < 0) fail(kAddDocumentBadShow);
  if (icon < 0) fail(kAddDocumentBadIcon);
  if (link < 0) fail(kAddDocumentBadLink);
  // Unlike the flags above, reuse may be absent or empty and then counts as 0; other text than "0"
  // or "1" is still an error.
  int reuse = 0;
  if (const std::string* reuseArgument = Argument(command, 8);
      reuseArgument != nullptr && !reuseArgument->empty()) {
    reuse = Flag(reuseArgument);
    if (reuse < 0) fail(kAddDocumentBadReuse);
  }
  const std::string* ownerArgument = Argument(command, 9);
  const std::string ownerText = ownerArgument != nullptr ? Cut(*ownerArgument, kOwnerTextSize) : std::string();

  // A public document is written with the writer's id and private flag 0.
  char owner[kOwnerFieldSize + 1] = {};
  if (privateFlag == 1 && result == 0) {
    if (!ownerText.empty()) {
      char candidate[kOwnerFieldSize + 1] = {};
      // The owner key found is written to candidate and copied to owner just for the three
      // accepted results, so a refused text leaves owner empty.
      switch (CheckDocumentOwner(ownerText.c_str(), 1, candidate)) {
        case kOwnerIsUser:
        case kOwnerIsGroupByName:
        case kOwnerIsGroupByDescription: CopyTextField(owner, sizeof owner, candidate); break;
        case kOwnerNotAllowed:
        case kPrivateNotAllowed:
        case kOwnerIsUserFixedOwners: fail(kAddDocumentOwnerRefused); break;
        default: fail(kAddDocumentNoOwner); break;
      }
    } else {
      GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
      if ((UserRecordBuffer.user.rights[0] & kRightFixedOwners) != 0) fail(kAddDocumentNoOwner);
      else CopyTextField(owner, sizeof owner, CurrentUserId);
    }
    UpperCaseOwner(owner);
  }
  // The checking pass ends here, before any object is made or loaded. The performing pass has
  // repeated every check, so a file or clipboard that changed in between is caught.
  if (perform == 0 || result != 0) return result;

  // A match ends the command as a success without a second copy. Without one, the insert goes on
  // as if reuse were 0.
  if (reuse == 1 && FindNamedDocument(entry.IDentification, entry.Contact_Number, name.c_str(), show == 1))
    return 0;
  // fromFile is set for clipboard data as well; that does no harm, because InsertChosenObject
  // looks at data first.
  InsertObjectChoice choice;
  choice.fromFile = true;
  choice.data = data;
  choice.fileName = fileName;
  choice.link = link == 1;
  choice.asIcon = icon == 1;
  choice.name = name;
  choice.owner = owner;
  choice.privateFlag = privateFlag;
  DocumentObject* object = InsertChosenObject(entry, choice);
  // A failed insert is no success: a drop that moved its file would lose it.
  if (object == nullptr) return kAddDocumentNotStored;
  if (show == 1) DoDocumentVerb(object, kShowVerb);
  return 0;
}

// The returned pointer is not the caller's to delete: the open list takes the object over.
DocumentObject* InsertChosenObject(const EntryKey& entry, const InsertObjectChoice& choice) {
  DocumentCreationBlock block;
  block.width = kNewObjectWidth;
  block.height = kNewObjectHeight;
  block.entryId = entry.IDentification;
  block.contactNumber = entry.Contact_Number;
  block.ownerMode = static_cast<uint16_t>(choice.privateFlag);
  block.owner = choice.owner.c_str();
  // The block stores bare character pointers, so the shortened name needs a local that lives until
  // MakeDocumentObject returns. The entry and the choice must last as long.
  const std::string name = Cut(choice.name, kNameSize);
  block.description = name.c_str();
  block.fileName = choice.fileName.c_str();
  block.drawAspect = choice.asIcon ? kDrawIcon : kDrawContent;
  // A new object is a copy of its template: the link choice has nothing to link.
  block.data = choice.data;
  const int link = choice.link ? kMakeLink : 0;
  // Data wins over a file, and a file over a template. A linked file gives kMakeFromFile |
  // kMakeLink, while a template gives kMakeTemporary with the link dropped.
  block.flags = choice.data != nullptr ? kMakeFromData | link : choice.fromFile ? kMakeFromFile | link : kMakeTemporary;
  std::string error;
  std::unique_ptr<DocumentObject> object = MakeDocumentObject(block, &error);
  if (object == nullptr) {
    if (!error.empty()) ShowMessage(kDocumentNotOpenedMessage, 2, name.c_str(), error.c_str());
    return nullptr;
  }
  return AddOpenDocumentObject(std::move(object));
}

int FindNamedDocument(const char* entryId, uint16_t contactNumber, const char* name, bool show) {
  if (OpenDataFile(kDocumentFile, 0, "", 0, MainFileTable(), 0) != 0) return 0;
  int keyNumber = 0;
  const uint32_t saved = SaveDocumentPosition(0, &keyNumber);
  static DocumentRecord record;
  // The entry key followed by zeros sorts before the entry's own records, so the first
  // greater-or-equal read lands on the first of them.
  char key[256] = {};
  const EntryKey wanted = MakeEntryKey(entryId, contactNumber);
  std::memcpy(key, &wanted, sizeof wanted);
  const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
  int found = 0;
  uint32_t position = 0;
  // One greater-or-equal read, then next reads until the entry changes or a read fails. The length
  // is set again each round, as the call receives it by pointer and may alter it.
  for (int operation = rm::kGetGreaterOrEqual;; operation = rm::kGetNext) {
    uint32_t length = sizeof record;
    if (GetVariableRecord(operation, kDocumentFile, &record, &length, key, 1, kNoLock, MainFileTable()) != 0)
      break;
    if (CollateCompare(record.entry.IDentification, entryId) != 0 || record.entry.Contact_Number != contactNumber)
      break;
    // Records of another type or name, and those the user may not see, are skipped and do not end
    // the search: a later document of the same name can still match.
    if (record.documentType != kOleDocument || CollateCompare(record.title, name) != 0) continue;
    if (!CanAccessOwner(kCurrentGroupTable, CurrentUserId, record.word46, record.owner, othersRight, SecurityOn))
      continue;
    uint32_t positionLength = sizeof position;
    char positionKey[256] = {};
    // The position must be read while the match is the current record, before
    // RestoreDocumentPosition moves away from it. LoadDocumentObject needs it below.
    if (GetRecordPosition(kDocumentFile, &position, &positionLength, positionKey, 1, MainFileTable()) != 0) break;
    found = 1;
    break;
  }
  RestoreDocumentPosition(0, saved, keyNumber);
  if (found) {
    const int32_t number = record.documentNumber;
    // An object already open is kept, not loaded a second time. Loading comes before showing
    // because ShowDocumentByKey finds its object in the open list.
    if (!IsDocumentObjectOpen(number))
      LoadDocumentObject(entryId, contactNumber, number, position, static_cast<uint32_t>(record.contentsLength),
                         DocumentObjectFlags(record) == kDrawIcon ? kDrawIcon : kDrawContent, record.word46,
                         record.owner, record.title);
    if (show) ShowDocumentByKey(number);
  }
  CloseDataFile(kDocumentFile, MainFileTable());
  return found;
}

bool DocumentEditorAvailable() { return true; }
