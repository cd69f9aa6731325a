/*
 * Answers calls made on automation objects, from the program itself or from the session bus. A
 * call enters at Invoke, which finds the member in the class's table and converts its arguments;
 * Run then picks the class's own method, and that answers directly or hands a command row to
 * RunCommand. Application and current-record objects work on one shared AutomationSession, whose
 * conversation block holds the entry, separator, links and last error. Making such an object
 * resets that block, and destroying the last one closes its window. Document, appointment and
 * opportunity objects carry their own backing object instead. The end of the code converts arrays
 * and checks folders given by path.
 */
#include "integration/automation_object.h"


#include "addressbook/list/entry_list_builder.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "folders/folder_directory.h"
#include "folders/open_folder.h"
#include "framework/base_view.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "integration/conversation_notes.h"
#include "integration/dde_server.h"
#include "integration/entry_fields.h"
#include "integration/failed_check_delay.h"
#include "integration/integration_seams.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/window_messages.h"
#include "printing/merge_fields.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Counted in bytes of the Windows-1252 text: 264 is still accepted, 265 is refused.
constexpr int kPathRoom = 264;
// These two answers come from CheckFolderSecurityByPath itself, and RunApplication copies just
// them into the last error.
constexpr int32_t kPathTooLong = -34;
constexpr int32_t kOtherGeneration = -35;

// Registry of the living sessions, used to get from a window back to its conversation. The
// pointers own nothing: the constructor adds a session and the destructor takes it out.
std::vector<AutomationSession*>& Sessions() {
  static std::vector<AutomationSession*> sessions;
  return sessions;
}

QString Wide(const std::string& text) { return AnsiToQString(text); }
std::string Ansi(const QVariant& value) { return QStringToAnsi(value.toString()); }

// The length is in bytes, which equals characters here because the code page has one byte for
// each. Shorter texts pass unchanged.
std::string Cut(std::string text, std::size_t size) {
  if (text.size() > size) text.resize(size);
  return text;
}

QWidget* MainWindow() { return GetMainFrameWindow().widget(); }

// Gives a null handle when no entry view is current. The helpers below hand that on to
// GetListWindowData and treat a null answer as an empty list.
HWND CurrentEntryList() {
  const HWND view = GetCurrentEntryView();
  return view ? GetViewListWindow(view) : HWND();
}

int32_t ListCount() {
  const ListWindowData* data = GetListWindowData(CurrentEntryList());
  return data ? data->list.count : 0;
}

// The count stays 0 unless the window really has list data, so HasMarkedEntriesInWindow is not
// asked about a window that is no list.
int32_t ListMarkedCount() {
  const HWND list = CurrentEntryList();
  int count = 0;
  if (GetListWindowData(list)) HasMarkedEntriesInWindow(&count, list);
  return count;
}

bool CurrentRowMarked() {
  const ListWindowData* data = GetListWindowData(CurrentEntryList());
  return data && data->current && (data->current->flags & kItemMarked);
}

// Resolves one merge field for the block's entry and leaves the value in the block's text buffer
// as well. The options hold a pointer into block.listSeparator, so that string must not change
// while the resolver runs. The zeroed buffer makes a field the resolver leaves untouched come out
// as an empty text.
std::string Resolve(DdeConversation& block, const std::string& name) {
  MergeEntry entry;
  PrepareEntryForMerge(block.entry, &entry);
  MergeFieldOptions options;
  options.separator = block.listSeparator.c_str();
  options.notifyWindow = block.window;
  char buffer[kMergeFieldValueSize] = {};
  MergeFieldResolver(options, &entry, name.c_str(), buffer);
  block.textBuffer = buffer;
  return buffer;
}

// The order of the tests matters: a hidden window keeps its minimized or maximized state, and Qt
// can report a minimized window as maximized too. Hidden therefore wins over minimized, and
// minimized over maximized. A missing main window counts as hidden.
QString VisibilityState() {
  QWidget* main = MainWindow();
  if (!main || !main->isVisible()) return "HIDDEN";
  if (main->isMinimized()) return "MIN";
  if (main->isMaximized()) return "MAX";
  return "NORMAL";
}

// The state words go through CollateCompare, not a plain byte comparison. An unknown word leaves
// the window as it is and raises nothing.
void SetVisibilityState(const std::string& state) {
  QWidget* main = MainWindow();
  if (!main) return;
  auto is = [&](const char* word) { return CollateCompare(state.c_str(), word) == 0; };
  if (is("hide")) {
    main->hide();
  } else if (is("max")) {
    main->showMaximized();
  } else if (is("min")) {
    // Keeps the minimized window from being activated when it is shown.
    main->setAttribute(Qt::WA_ShowWithoutActivating);
    main->showMinimized();
  } else if (is("restore")) {
    main->showNormal();
  }
  // Runs after the state change because it does nothing while the main window is hidden; after
  // "hide" it returns at once.
  SizeWindowsOpenedWhileHidden();
}

// Maps the current-record members 4 to 8 to the command names that AddNoteByKindName expects.
// Member 8 is the default branch, so a new note member needs its own case here.
const char* NoteKindName(int id) {
  switch (id) {
    case 4: return "InsertNote";
    case 5: return "InsertMailMergeNote";
    case 6: return "InsertPhoneCallNote";
    case 7: return "InsertTimedNote";
    default: return "InsertCrvMergeNote";
  }
}

// The canonical path of an existing directory; empty for anything else.
std::string CanonicalFolder(const std::string& path) {
  // Qt takes a backslash as an ordinary character of a file name outside Windows, so paths written
  // the Windows way are turned round before the lookup.
  QString native = Wide(path);
  native.replace('\\', '/');
  const QFileInfo info(native);
  if (!info.exists() || !info.isDir()) return {};
  return QStringToAnsi(info.canonicalFilePath());
}

}  // namespace

// Needed after the main window becomes visible, since windows opened before that have no real size
// yet. It may be called at any time: with the main window hidden it does nothing, and windows that
// already have a size are skipped.
void SizeWindowsOpenedWhileHidden() {
  QWidget* main = MainWindow();
  if (!main || !main->isVisible()) return;
  // A data window opened while the program was hidden was never laid out: it
  // takes the room of its area, as a window without a saved place does.
  for (QMdiArea* area : main->findChildren<QMdiArea*>()) {
    for (QMdiSubWindow* window : area->subWindowList()) {
      // Such a window still has the size every new widget starts with.
      if (window->isMinimized() || window->isMaximized() || window->width() > 100 || window->height() > 30)
        continue;
      // A window of 100 by 30 gets here and fills its area; one of 640 by 480 was skipped above
      // and keeps its place. The rectangle starts at 0, 0 because a subwindow is placed relative
      // to its area.
      window->setGeometry(QRect(QPoint(0, 0), area->contentsRect().size()));
    }
  }
}

// ---- Sessions ----------------------------------------------------------------------------

AutomationSession::AutomationSession() {
  // Registered before Reset, which makes the window through Prepare: once the window exists,
  // FindAutomationConversation can already find this session.
  Sessions().push_back(this);
  Reset();
}

// Prepare calls this on each run, so repeated calls must cost nothing and must not replace a
// living window. The pointer in the session and the handle in the block are set together; code
// that finds one valid relies on the other.
void AutomationSession::EnsureWindow() {
  // The window is a child of the main frame; the program's own block outlives a
  // main frame that went first, and then makes its window again.
  if (window) return;
  QWidget* hidden = new QWidget(MainWindow());
  hidden->hide();
  hidden->resize(0, 0);
  SetClassName(HWND(hidden), "AutomationClass");
  window = hidden;
  block.window = HWND(hidden);
}

// Ends the conversation without ending the session. Links and pending work go before the window
// they belong to. The session can be used again: the next Reset or Prepare makes a new window.
// This relies on the window pointer turning null by itself when the widget is deleted, because
// EnsureWindow and the destructor both look at it later.
void AutomationSession::Close() {
  block.adviseLinks.clear();
  block.pending.clear();
  delete window.data();
  block.window = HWND();
}

AutomationSession::~AutomationSession() {
  // Leaves the registry first, so no lookup can return a block that is being destroyed.
  auto& sessions = Sessions();
  sessions.erase(std::remove(sessions.begin(), sessions.end(), this), sessions.end());
  delete window.data();
}

// Puts the whole block back to its starting values: a separator set earlier is "," again, links
// and pending work are dropped, and the entry is blank. The closing Prepare(false) makes the
// window if it is missing and reads no entry.
void AutomationSession::Reset() {
  block.origin = 1;
  block.clientWindow = HWND();
  block.topic = kApplicationTopic;
  block.entry = EntryRecord{};
  block.adviseLinks.clear();
  block.pending.clear();
  block.refreshOthers = 1;
  block.lastError = 0;
  block.statusText = kDefaultStatusText;
  block.updateMode = 0;
  block.listSeparator = ",";
  block.closeAlert = 0;
  block.closeAlertText.clear();
  Prepare(false);
}

// Has to run before a member touches the block: it clears the status and the error of the previous
// call, which would otherwise be reported as this call's. With refresh set it also loads the
// record of the selected entry into the block. If no folder is open, nothing is selected or the
// read fails, the block keeps the entry it had.
void AutomationSession::Prepare(bool refresh) {
  EnsureWindow();
  status = 0;
  block.lastError = 0;
  // Without an open folder there is no entry to read.
  if (!refresh || !FolderIsOpen) return;
  std::string id;
  int contact = 0;
  if (!DefaultSelectedEntry(&id, &contact)) return;
  MergeEntry entry;
  if (ReadAddressBookRecord(id, static_cast<uint16_t>(contact), &entry) == 0) block.entry = entry.record;
}

// Made on the first call and kept until the program ends. The registry's vector is first used
// inside the session's constructor, so it is finished earlier and destroyed later than the
// session, whose destructor still needs it.
std::shared_ptr<AutomationSession> ProgramAutomationSession() {
  static std::shared_ptr<AutomationSession> session = std::make_shared<AutomationSession>();
  return session;
}

// Sessions without a window are passed over, so a null handle cannot match one by accident. The
// result points into the session and is valid just as long as that session lives.
DdeConversation* FindAutomationConversation(HWND window) {
  for (AutomationSession* session : Sessions())
    if (session->window && session->window.data() == window.widget()) return &session->block;
  return nullptr;
}

// Wider than UsesBlock: the opportunity object counts here although it does not use the shared
// conversation block.
bool AutomationClassHoldsProgram(AutomationClass objectClass) {
  return objectClass == AutomationClass::kApplication || objectClass == AutomationClass::kCurrentRecord ||
         objectClass == AutomationClass::kOpportunity;
}

std::unique_ptr<AutomationObject> MakeProgramAutomationObject(AutomationClass objectClass) {
  return std::make_unique<AutomationObject>(objectClass, ProgramAutomationSession(), true);
}

// ---- Objects -------------------------------------------------------------------------------

AutomationObject::AutomationObject(AutomationClass objectClass, std::shared_ptr<AutomationSession> session,
                                   bool insideProgram)
    : class_(objectClass), session_(std::move(session)), inside_(insideProgram) {
  // A new application or current-record object, whoever makes it, starts the
  // program's conversation afresh.
  if (UsesBlock()) {
    // The session is shared, so the reset also reaches objects that already exist: if one object's
    // command has changed the list separator, making a second application or current-record object
    // sets it back to "," for both.
    ++session_->objects;
    session_->Reset();
  }
  // RunOpportunity uses this pointer without a test, so it has to exist from construction on.
  if (class_ == AutomationClass::kOpportunity) opportunity_ = std::make_unique<OpportunityAutomation>();
}

AutomationObject::~AutomationObject() {
  // Mirrors the count taken in the constructor. The order of the condition matters: objects that
  // were not counted must not lower the number. The session itself lives on as long as something
  // holds its shared pointer.
  if (UsesBlock() && --session_->objects == 0) session_->Close();
}

// Constructor and destructor both decide by this, so the class of an object must not change during
// its life or the session's object count would go wrong.
bool AutomationObject::UsesBlock() const {
  return class_ == AutomationClass::kApplication || class_ == AutomationClass::kCurrentRecord;
}

// The new object shares this one's session and its inside or outside setting. It goes through the
// ordinary constructor, so a sibling of the application or current-record class also resets the
// block.
std::unique_ptr<AutomationObject> AutomationObject::MakeSibling(AutomationClass objectClass) {
  return std::make_unique<AutomationObject>(objectClass, session_, inside_);
}

// Conversion comes before Run, so the Run methods may index the arguments by position and rely on
// their types; an optional argument can still be invalid. An unknown id and a failed conversion
// come back as exceptions in the reply, with nothing run.
AutomationReply AutomationObject::Invoke(int id, const QVariantList& arguments) {
  AutomationReply reply;
  const AutomationMember* member = FindAutomationMember(class_, id);
  if (!member) {
    reply.exception.raised = true;
    reply.exception.code = 1;
    reply.exception.text = QString("No member %1.").arg(id);
    return reply;
  }
  AutomationArguments converted;
  reply.exception = ConvertAutomationArguments(*member, arguments, &converted);
  if (reply.exception.raised) return reply;
  return Run(*member, converted);
}

AutomationReply AutomationObject::Invoke(const QString& name, const QVariantList& arguments) {
  const AutomationMember* member = FindAutomationMember(class_, name);
  // Id 0 stands for a name that was not found: the table has no such id, so the other Invoke
  // raises its "No member 0." exception.
  return Invoke(member ? member->id : 0, arguments);
}

// Runs the member's command row with the block as its conversation. The member must have a
// builder, which members without a command lack; the general callers test the row for that. The
// order is fixed: Prepare clears status and error, the row fills them, and FetchError picks the
// outcome up last.
void AutomationObject::RunCommand(const AutomationMember& member, const AutomationArguments& a, bool refresh) {
  AutomationSession& s = *session_;
  s.Prepare(refresh);
  const DdeArguments args = member.build(a);
  // The text buffer shows what ran; never the arguments of a folder's login.
  s.block.textBuffer = args.name;
  RunDdeCommandRow(member.row, s.block, args, s.status);
  s.FetchError();
}

AutomationReply AutomationObject::Run(const AutomationMember& member, const AutomationArguments& a) {
  switch (class_) {
    case AutomationClass::kApplication: return RunApplication(member, a);
    case AutomationClass::kCurrentRecord: return RunCurrentRecord(member, a);
    case AutomationClass::kDocumentQuery: return RunDocumentQuery(member, a);
    case AutomationClass::kDocumentRoot: return RunDocumentRoot(member);
    case AutomationClass::kDocumentStorage: return RunDocumentStorage(member, a);
    case AutomationClass::kOpportunity: return RunOpportunity(member, a);
    case AutomationClass::kDirectDataAccess: return RunDirectDataAccess(member);
    case AutomationClass::kAppointmentData: return RunAppointment(member, a);
    default: break;
  }
  // The classes left over are the two that hand out others, new instance and attach: their member
  // 1 gives an application object, any other member a current-record object.
  AutomationReply reply;
  reply.object = MakeSibling(member.id == 1 ? AutomationClass::kApplication : AutomationClass::kCurrentRecord);
  return reply;
}

// Members that can be answered on the spot return from their case. Those that break out, and those
// without a case, reach the end and run their command row. That row runs without a refresh,
// because application members do not depend on the selected entry.
AutomationReply AutomationObject::RunApplication(const AutomationMember& member, const AutomationArguments& a) {
  AutomationReply reply;
  AutomationSession& s = *session_;
  switch (member.id) {
    case 1: reply.value = Wide(Cut(GetActiveWindowName(), 20)); return reply;
    case 2: reply.value = Wide(Cut(GetOpenFolderDirectoryText(), 256)); return reply;
    // The id is a fixed array that may be filled to its last byte without a terminator, so the
    // length search stops at the array's size.
    case 3: reply.value = Wide(std::string(CurrentUserId, strnlen(CurrentUserId, sizeof CurrentUserId))); return reply;
    case 4: {
      const HWND main = GetMainFrameWindow();
      const auto& playing = GetFrameworkSeams().macroPlaying;
      // Reports that the program is busy: the main window is disabled, a modal dialog is open, or
      // a macro is playing. The macro test is a seam that may be unset, which counts as not
      // playing.
      reply.value = (main && !IsWindowEnabled(main)) || QApplication::activeModalWidget() != nullptr ||
                    (playing && playing());
      return reply;
    }
    case 5: reply.value = GetSecurityStatusText() != "FALSE"; return reply;
    case 6: {
      const HWND main = GetMainFrameWindow();
      char path[1024] = {};
      // The tests run from left to right, so with the main window disabled the list file is not
      // written at all. A nonzero answer or an empty path gives the same "error" text.
      if ((main && !IsWindowEnabled(main)) || WriteFolderListFile(path) != 0 || !path[0])
        reply.value = QString("error");
      else
        reply.value = Wide(path);
      return reply;
    }
    case 7: reply.value = VisibilityState(); return reply;
    case 8: SetVisibilityState(Ansi(a[0])); return reply;
    case 14:
      // The third argument is optional in the table but required for "copy" and "write", so the
      // check has to be made here. Other operations go on to the command without it.
      if (!a[2].isValid()) {
        const std::string operation = Cut(Ansi(a[0]), 40);
        if (CollateCompare(operation.c_str(), "copy") == 0 || CollateCompare(operation.c_str(), "write") == 0) {
          reply.exception = AutomationMissingThird();
          return reply;
        }
      }
      break;
    case 15: {
      // The third argument is tested first, so a call that lacks both the second and the third
      // reports position 3.
      if (!a[2].isValid()) {
        reply.exception = AutomationMismatch(3);
        return reply;
      }
      const std::string kind = Cut(Ansi(a[0]), 10);
      const bool headings = CollateCompare(kind.c_str(), "headings") == 0;
      const bool items = CollateCompare(kind.c_str(), "items") == 0;
      // "items" needs the second argument, "headings" works without it. Any other kind returns an
      // empty reply and runs no command.
      if (items && !a[1].isValid()) {
        reply.exception = AutomationMismatch(2);
        return reply;
      }
      if (!headings && !items) return reply;
      break;
    }
    case 18: {
      // A hidden program is not brought forward, and its command does not run either. Otherwise
      // the last active popup is raised, since an open dialog has to be answered before the main
      // window can be used.
      if (VisibilityState() == "HIDDEN") return reply;
      const HWND main = GetMainFrameWindow();
      const HWND popup = GetLastActivePopup(main);
      SetForegroundWindow(popup ? popup : main);
      break;
    }
    case 21: reply.object = MakeSibling(AutomationClass::kCurrentRecord); return reply;
    case 22:
      // Without an open folder the call returns before RunCommand, so the block's status and error
      // stay untouched.
      if (!FolderIsOpen) return reply;
      break;
    case 23:
      // Work a command posted runs now; what it failed with is the last error.
      PumpPendingMessages();
      s.FetchError();
      return reply;
    case 24: {
      const int32_t answer = CheckFolderSecurityByPath(Ansi(a[0]));
      // Other answers of the check go back in the value alone; an ordinary result is no error of
      // the call.
      if (answer == kPathTooLong || answer == kOtherGeneration) s.lastError = answer;
      reply.value = answer;
      return reply;
    }
    case 25: {
      // The six rights become outputs only after a valid login. A refused one answers false with
      // no outputs, so the caller cannot mistake zeros for rights that were read.
      int16_t rights[6] = {};
      const bool valid = ValidateFolderUserByPath(Ansi(a[0]), Ansi(a[1]), Ansi(a[2]), rights);
      reply.value = valid;
      if (valid) reply.outputs.assign(rights, rights + 6);
      return reply;
    }
    case 26: reply.value = s.lastError; return reply;
    case 27: {
      const auto& import = GetIntegrationSeams().importTransferFile;
      // The import routine is a seam that may be unset; that and a closed folder both answer
      // false. True means the file was handed to the routine and says nothing of how the import
      // ended.
      if (!FolderIsOpen || !import) {
        reply.value = false;
        return reply;
      }
      import(Ansi(a[0]));
      reply.value = true;
      return reply;
    }
    case 28: {
      ClientDocumentRequest request;
      request.clientId = a[0].toString();
      request.contactNumber = a[1].toInt();
      request.description = a[2].toString();
      request.secondText = a[3].toString();
      request.displayName = a[4].toString();
      request.owner = a[5].toString();
      request.privateFlag = a[6].toBool();
      // ForRecord turns a record that could not be made into a null object, so the caller sees a
      // failure as a reply without an object.
      reply.object = ForRecord(session_, inside_, CreateClientDocumentRecord(request));
      return reply;
    }
    case 29: reply.object = ForQuery(session_, inside_, GetDocumentRecordQuery()); return reply;
    case 30: {
      // A text names a folder, a missing argument takes the open folder; any
      // other value, and a folder the object may not work on, gives no object.
      std::string folder;
      if (a[0].isValid()) {
        if (a[0].metaType().id() != QMetaType::QString || !DirectDataAccessFolder(Ansi(a[0]), &folder)) return reply;
      }
      reply.object = MakeSibling(AutomationClass::kDirectDataAccess);
      reply.object->directFolder_ = folder;
      return reply;
    }
    default: break;
  }
  // Row -1 marks a member without a command; it ends here with an empty reply.
  if (member.row >= 0) RunCommand(member, a, false);
  return reply;
}

// Works on the selected entry. Most members call Prepare(true) first, which loads that entry's
// record into the block, and FetchError last. Members that need the entry for a command row get
// the same through RunCommand with refresh set.
AutomationReply AutomationObject::RunCurrentRecord(const AutomationMember& member, const AutomationArguments& a) {
  AutomationReply reply;
  AutomationSession& s = *session_;
  switch (member.id) {
    case 1: reply.object = MakeSibling(AutomationClass::kApplication); return reply;
    case 2:
    case 40:
      // Both counts come from the list window, so the selected entry's record is not read.
      s.Prepare(false);
      s.block.textBuffer.clear();
      reply.value = member.id == 2 ? ListCount() : ListMarkedCount();
      s.FetchError();
      return reply;
    case 10:
      s.Prepare(true);
      s.block.textBuffer.clear();
      reply.value = CurrentRowMarked();
      s.FetchError();
      return reply;
    case 3:
      s.Prepare(true);
      // With an empty list there is no entry to write to: the value is dropped, and the call still
      // ends by fetching the error. The field name is cut to 40 bytes, the value is passed whole.
      if (ListCount() != 0) {
        s.block.textBuffer.clear();
        PokeFieldValue(s.block, Cut(Ansi(a[0]), 40), Ansi(a[1]));
      }
      s.FetchError();
      return reply;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      s.Prepare(true);
      s.block.textBuffer.clear();
      // The member's arguments change places on the way: the third, cut to 200 bytes, is passed
      // before the second, which is a number.
      AddNoteByKindName(s.block, NoteKindName(member.id), Ansi(a[0]), Cut(Ansi(a[2]), 200), a[1].toInt());
      s.FetchError();
      return reply;
    case 9: {
      s.Prepare(true);
      std::string id;
      int contact = 0;
      // Rows alone are not enough, an entry must also be selected. The caller gets the text
      // "Error0" in place of a value, as this member has no other way in its result to say that
      // nothing was read.
      if (ListCount() == 0 || !DefaultSelectedEntry(&id, &contact)) {
        reply.value = QString("Error0");
        return reply;
      }
      reply.value = Wide(Resolve(s.block, Ansi(a[0])));
      s.FetchError();
      return reply;
    }
    case 17:
      WaitCursorOn();
      RunCommand(member, a, true);
      WaitCursorOff();
      return reply;
    case 39:
      // Prepare is left out on purpose of order: it would clear the block's error, which is just
      // what the work run here may set and FetchError is to collect.
      PumpPendingMessages();
      s.FetchError();
      return reply;
    case 41: {
      ClientDocumentRequest request;
      // Takes the place of the client id and contact number that the application's member has to
      // be given, so the other arguments start at position 0 here.
      request.forCurrentEntry = true;
      request.description = a[0].toString();
      request.secondText = a[1].toString();
      request.displayName = a[2].toString();
      request.owner = a[3].toString();
      request.privateFlag = a[4].toBool();
      reply.object = ForRecord(session_, inside_, CreateClientDocumentRecord(request));
      return reply;
    }
    case 42: reply.value = IsAddressBookSearchRunning() != 0; return reply;
    default: break;
  }
  if (member.row >= 0) RunCommand(member, a, true);
  return reply;
}

// ---- Appointments in the data files ------------------------------------------------------

std::unique_ptr<AutomationObject> AutomationObject::ForAppointments(std::shared_ptr<AutomationSession> session,
                                                                   bool inside, const std::string& folder) {
  // RunAppointment uses appointments_ without a test, so objects of this class must be made
  // through here and not by the bare constructor.
  auto object = std::make_unique<AutomationObject>(AutomationClass::kAppointmentData, std::move(session), inside);
  object->appointments_ = std::make_unique<AppointmentAutomation>(folder);
  return object;
}

AutomationReply AutomationObject::RunDirectDataAccess(const AutomationMember&) {
  AutomationReply reply;
  reply.object = ForAppointments(session_, inside_, directFolder_);
  return reply;
}

namespace {

// p6 to p11 of AddAppointment and ModifyAppointment, after the five fixed ones.
AppointmentValues AppointmentValuesOf(const AutomationArguments& a) {
  // The positions are the same for both callers: Modify reads its two ids from a[0] and a[1], Add
  // leaves these unread, and a[5] is not read. A missing alarm converts to 0.0, which is also a
  // date, so hasAlarm keeps the difference. Whole numbers are narrowed to 16 bits.
  AppointmentValues values;
  values.start = a[2].toDouble();
  values.end = a[3].toDouble();
  values.text = a[4].toString();
  values.alarmFlag = static_cast<int16_t>(a[6].toInt());
  values.hasAlarm = a[7].isValid();
  values.alarm = a[7].toDouble();
  values.activityIcon = static_cast<int16_t>(a[8].toInt());
  values.code = a[9].toString();
  values.completed = static_cast<int16_t>(a[10].toInt());
  return values;
}

}  // namespace

AutomationReply AutomationObject::RunAppointment(const AutomationMember& member, const AutomationArguments& a) {
  AutomationReply reply;
  AppointmentAutomation& appointments = *appointments_;
  switch (member.id) {
    case 1: {
      int32_t id1 = 0;
      int32_t id2 = 0;
      reply.value = appointments.Add(AppointmentValuesOf(a), &id1, &id2);
      // Both ids start at 0 and are handed back whether or not Add filled them; the value tells
      // the caller how it went.
      reply.values = {id1, id2};
      return reply;
    }
    case 2: reply.value = appointments.Modify(a[0].toInt(), a[1].toInt(), AppointmentValuesOf(a)); return reply;
    case 3: {
      AppointmentValues values;
      const bool found = appointments.Get(a[0].toInt(), a[1].toInt(), &values);
      // The outputs are positional, ten of them with an empty text at the end. Dates leave as ISO
      // text, while the other values keep their own types.
      reply.value = found;
      // Nothing read leaves the caller's references as they were: empty here.
      if (found)
        reply.values = {AutomationDateText(values.start), AutomationDateText(values.end), values.text,
                        values.unlinked, values.alarmFlag, AutomationDateText(values.alarm), values.activityIcon,
                        values.code, values.completed, QString()};
      return reply;
    }
    case 4: reply.value = appointments.Delete(a[0].toInt(), a[1].toInt()); return reply;
    case 5: reply.value = appointments.OpenFile(); return reply;
    case 6: appointments.CloseFile(); reply.value = true; return reply;
    default: break;
  }
  return reply;
}

// ---- The opportunity object ---------------------------------------------------------------

namespace {

// The order is part of the dispatch numbering: RunOpportunity computes an index into this table
// from the member id, for ids 3 to 44, 75 to 81 and 82 to 86. Moving an entry would send calls to
// the wrong kind of record.
constexpr LibraryRecordKind kRecordKinds[] = {
    LibraryRecordKind::kStrategy, LibraryRecordKind::kStep,           LibraryRecordKind::kActivity,
    LibraryRecordKind::kFactor,   LibraryRecordKind::kRole,           LibraryRecordKind::kFactorStanding,
    LibraryRecordKind::kRoleStanding};
// Not the order of kRecordKinds: roles come before factors here, and so do their standings. Member
// 93 is thus the name check for roles, while index 3 of the other table is the factor.
constexpr LibraryRecordKind kNameCheckKinds[] = {
    LibraryRecordKind::kStrategy, LibraryRecordKind::kStep,         LibraryRecordKind::kActivity,
    LibraryRecordKind::kRole,     LibraryRecordKind::kFactor,       LibraryRecordKind::kRoleStanding,
    LibraryRecordKind::kFactorStanding};

// A text of the member's in Windows-1252; false for one with a character the
// program's code page lacks, which is refused rather than replaced.
bool InCodePage(const QVariant& value, std::string* out) {
  // The test is a round trip: a character missing from the code page comes back changed and the
  // texts differ. The output is written in both cases, so callers must look at the result first.
  const QString text = value.toString();
  *out = QStringToAnsi(text);
  return AnsiToQString(*out) == text;
}

}  // namespace

// Members are laid out in regular blocks, so record kind and operation are computed from the id.
// Each range below ends in a return, and the last few ids go to the switch at the end.
AutomationReply AutomationObject::RunOpportunity(const AutomationMember& member, const AutomationArguments& a) {
  AutomationReply reply;
  OpportunityAutomation& object = *opportunity_;
  // Texts first: one the code page cannot hold is refused before anything runs.
  std::vector<std::string> texts(a.size());
  // Entries for arguments that are not fixed texts stay empty, so texts and arguments share one
  // index. Positions reported to callers count from 1: a bad text in a[2] raises a mismatch at 3.
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (member.params[k].kind != ParamKind::kText) continue;
    if (!InCodePage(a[k], &texts[k])) {
      reply.exception = AutomationMismatch(static_cast<int>(k) + 1);
      return reply;
    }
  }
  // Appends outputs in the order the member's parameters expect: id, name, description, code,
  // numbers. Fields a kind does not have are unset and take no place, so later ones move up.
  auto outputs = [&reply](const LibraryRecordValues& v, bool withId) {
    if (withId) reply.values << v.id;
    if (v.name) reply.values << Wide(*v.name);
    if (v.description) reply.values << Wide(*v.description);
    if (v.code) reply.values << Wide(*v.code);
    for (double number : v.numbers) reply.values << number;
  };
  // The record values of Modify and Add from the arguments after the first.
  auto inputs = [&](LibraryRecordKind kind, std::size_t from) {
    // The reverse of the outputs above. For a kind with a description and no code, from = 1 gives
    // the name from a[1], the description from a[2] and numbers from a[3] on. It depends on the
    // texts standing before the numbers in the member's table.
    LibraryRecordValues v;
    std::size_t k = from;
    v.name = texts[k++];
    if (LibraryKindHasDescription(kind)) v.description = texts[k++];
    if (LibraryKindHasCode(kind)) v.code = texts[k++];
    for (; k < a.size(); ++k) v.numbers.push_back(a[k].toDouble());
    return v;
  };
  // A read that failed still answers every output: empty texts and zeros.
  auto blank = [](LibraryRecordKind kind) {
    // The kind decides which fields are set and how many numbers there are, so the number of
    // outputs does not depend on whether the read worked.
    LibraryRecordValues v;
    v.name = std::string();
    if (LibraryKindHasDescription(kind)) v.description = std::string();
    if (LibraryKindHasCode(kind)) v.code = std::string();
    v.numbers.assign(LibraryNumberTypes(kind).size(), 0);
    return v;
  };
  const int id = member.id;
  if (id == 1) {
    reply.value = object.OpenStratLibFiles();
    return reply;
  }
  if (id == 2) {
    reply.value = object.CloseStratLibFiles();
    return reply;
  }
  if (id >= 3 && id <= 44) {
    // Six members for each of seven kinds. Id 20 gives 17 / 6 = 2, the activity, and 17 % 6 = 5,
    // its Delete. For strategies, id 6 is operation 3 and becomes 4, Add; id 7 becomes 3, Modify.
    const LibraryRecordKind kind = kRecordKinds[(id - 3) / 6];
    int op = (id - 3) % 6;
    // Strategies offer Add before Modify.
    if (kind == LibraryRecordKind::kStrategy && (op == 3 || op == 4)) op = op == 3 ? 4 : 3;
    LibraryRecordValues v = blank(kind);
    switch (op) {
      case 0:
      case 1: {
        const int status = op == 0 ? object.ReadFirst(kind, a[0].toBool(), &v) : object.ReadNext(kind, a[0].toBool(), &v);
        reply.value = status;
        outputs(v, true);
        return reply;
      }
      // The id is the caller's own here, so it is not handed back as the first output as it is for
      // ReadFirst and ReadNext.
      case 2:
        reply.value = object.Read(kind, a[0].toInt(), &v);
        outputs(v, false);
        return reply;
      case 3: reply.value = object.Modify(kind, a[0].toInt(), inputs(kind, 1)); return reply;
      case 4: {
        int32_t newId = 0;
        reply.value = object.Add(kind, inputs(kind, 1), &newId);
        reply.values << newId;
        return reply;
      }
      default: reply.value = object.Delete(kind, a[0].toInt()); return reply;
    }
  }
  if (id >= 45 && id <= 68) {
    // Four link kinds with six members each, in the order of the ids. Id 58 gives 13 / 6 = 2,
    // strategy to factor, and 13 % 6 = 1, LinkReadNext.
    constexpr LibraryLinkKind kLinkKinds[] = {LibraryLinkKind::kStrategyStep, LibraryLinkKind::kStepActivity,
                                              LibraryLinkKind::kStrategyFactor, LibraryLinkKind::kStrategyRole};
    const LibraryLinkKind kind = kLinkKinds[(id - 45) / 6];
    const int op = (id - 45) % 6;
    // The two sequential reads have a truth value as their first argument, which pushes the pair
    // of ids to positions 1 and 2; the other operations have it at 0 and 1. Both ids go in and
    // come back from these reads.
    int32_t first = a[op <= 1 ? 1 : 0].toInt(), second = a[op <= 1 ? 2 : 1].toInt();
    int16_t order = 0;
    switch (op) {
      case 0:
      case 1:
        reply.value = op == 0 ? object.LinkReadFirst(kind, a[0].toBool(), &first, &second, &order)
                              : object.LinkReadNext(kind, a[0].toBool(), &first, &second, &order);
        reply.values << first << second << static_cast<int>(order);
        return reply;
      case 2:
        reply.value = object.LinkRead(kind, first, second, &order);
        reply.values << static_cast<int>(order);
        return reply;
      case 3: reply.value = object.LinkModify(kind, first, second, static_cast<int16_t>(a[2].toInt())); return reply;
      case 4: reply.value = object.LinkAdd(kind, first, second, static_cast<int16_t>(a[2].toInt())); return reply;
      default: reply.value = object.LinkDelete(kind, first, second); return reply;
    }
  }
  if ((id >= 69 && id <= 74) || id == 87 || id == 88) {
    // The standings have three members together and their delete apart: 69 to 71 for factors with
    // 87, 72 to 74 for roles with 88. Id 73 gives 4 % 3 = 1, the role's LinkReadNext.
    const bool factor = id <= 71 || id == 87;
    const LibraryLinkKind kind = factor ? LibraryLinkKind::kFactorStanding : LibraryLinkKind::kRoleStanding;
    const int op = id >= 87 ? 3 : (id - 69) % 3;
    if (op == 2) {
      // Standings are used without an order number: 0 is passed when adding, and the reads get a
      // null pointer for it.
      reply.value = object.LinkAdd(kind, a[0].toInt(), a[1].toInt(), 0);
      return reply;
    }
    if (op == 3) {
      reply.value = object.LinkDelete(kind, a[0].toInt(), a[1].toInt());
      return reply;
    }
    int32_t first = a[1].toInt(), second = a[2].toInt();
    reply.value = op == 0 ? object.LinkReadFirst(kind, a[0].toBool(), &first, &second, nullptr)
                          : object.LinkReadNext(kind, a[0].toBool(), &first, &second, nullptr);
    reply.values << first << second;
    return reply;
  }
  if (id >= 75 && id <= 81) {
    reply.value = static_cast<int>(object.IsInUse(kRecordKinds[id - 75], a[0].toInt()));
    return reply;
  }
  if (id >= 82 && id <= 86) {
    // Goes in as the record to copy and comes back as an output, since Duplicate may change it.
    int32_t source = a[0].toInt();
    reply.value = object.Duplicate(kRecordKinds[id - 82], &source, texts[1]);
    reply.values << source;
    return reply;
  }
  if (id == 89) {
    reply.value = object.Unlock(a[0].toInt());
    return reply;
  }
  if (id >= 90 && id <= 96) {
    reply.value = object.NameNotUnique(kNameCheckKinds[id - 90], texts[0]);
    return reply;
  }
  // The ids that follow no pattern. The default stands for the last member, so a new member added
  // after it needs a case of its own.
  switch (id) {
    case 97: {
      std::string value;
      reply.value = object.GetOpportunityFieldValue(texts[0], &value);
      reply.values << Wide(value);
      return reply;
    }
    case 98: reply.value = object.SetOpportunityFieldValue(texts[0], texts[1]); return reply;
    case 99: object.UpdateOpportunityWindow(); return reply;
    default: reply.value = object.SetOppCompLostTo(texts[0], static_cast<int16_t>(a[1].toInt())); return reply;
  }
}

// ---- Document library objects ------------------------------------------------------------

std::unique_ptr<AutomationObject> AutomationObject::ForQuery(std::shared_ptr<AutomationSession> session, bool inside,
                                                             std::unique_ptr<CDocumentRecordQuery> query) {
  // A null query gives a null object, so the caller's reply simply carries none and
  // RunDocumentQuery can use query_ without a test.
  if (!query) return nullptr;
  auto object = std::make_unique<AutomationObject>(AutomationClass::kDocumentQuery, std::move(session), inside);
  object->query_ = std::move(query);
  return object;
}

std::unique_ptr<AutomationObject> AutomationObject::ForRecord(std::shared_ptr<AutomationSession> session,
                                                              bool inside,
                                                              std::unique_ptr<CDocumentRootStorage> record) {
  // A record without a root storage is treated like no record, and is released here.
  if (!record || !record->RootStorage()) return nullptr;
  auto object = std::make_unique<AutomationObject>(AutomationClass::kDocumentRoot, std::move(session), inside);
  object->record_ = std::move(record);
  return object;
}

CDocumentRecordStorage* AutomationObject::OpenStorage() const {
  // Every storage of a record goes with the record's close.
  if (storageClosed_ || !record_ || !record_->RootStorage()) return nullptr;
  // An object without a storage of its own stands for the record's root. The pointer is borrowed:
  // it belongs to this object or to the record.
  return storage_ ? storage_.get() : record_->RootStorage();
}

// A null argument makes an object for the root. The record is shared and not copied, so it stays
// alive while a storage object still refers to it, and closing it is seen by all of them.
std::unique_ptr<AutomationObject> AutomationObject::StorageObject(std::unique_ptr<CDocumentRecordStorage> own) const {
  auto object = std::make_unique<AutomationObject>(AutomationClass::kDocumentStorage, session_, inside_);
  object->record_ = record_;
  object->storage_ = std::move(own);
  return object;
}

// StartQuery or StartQuery2 begins a search, FetchNext gives one record number for each call, and
// EndQuery finishes it. The number can then be passed to member 9 to open the record.
AutomationReply AutomationObject::RunDocumentQuery(const AutomationMember& member, const AutomationArguments& a) {
  AutomationReply reply;
  CDocumentRecordQuery& query = *query_;
  switch (member.id) {
    case 1: reply.value = query.Description(); break;
    case 2: reply.value = query.ClientID(); break;
    case 3: reply.value = query.ContactNo(); break;
    case 4: reply.value = query.Owner(); break;
    case 5: reply.value = query.date(); break;
    case 6:
      reply.value = query.StartQuery(a[0].toString(), a[1].toBool(), a[2].toDouble(), a[3].toDouble(), a[4].toBool());
      break;
    case 7: {
      int32_t number = 0;
      const bool found = query.FetchNext(&number);
      reply.value = found;
      // The output is present even when nothing was found, as 0; the truth value tells the two
      // cases apart.
      reply.values << QVariant(found ? number : 0);
      break;
    }
    case 8: query.EndQuery(); break;
    case 9: reply.object = ForRecord(session_, inside_, query.OpenDocumentRecord(a[0].toInt())); break;
    case 10: reply.value = query.StartQuery2(a[0].toString(), a[1].toInt(), a[2].toString()); break;
    default: break;
  }
  return reply;
}

AutomationReply AutomationObject::RunDocumentRoot(const AutomationMember& member) {
  AutomationReply reply;
  if (member.id == 1) {
    if (record_ && record_->RootStorage()) reply.object = StorageObject(nullptr);
  } else {
    // Without a record the answer is false and nothing is closed.
    reply.value = record_ && record_->CloseDocumentRecord();
  }
  return reply;
}

// The reply is first filled with a neutral value of the member's result type. A closed storage
// then still answers in the declared type: false, an empty text or zero.
AutomationReply AutomationObject::RunDocumentStorage(const AutomationMember& member, const AutomationArguments& a) {
  AutomationReply reply;
  CDocumentRecordStorage* storage = OpenStorage();
  // Members without parameters come with an empty list, so the name may be read just when there is
  // a first argument.
  const QString name = a.empty() ? QString() : a[0].toString();
  switch (member.result) {
    case ResultKind::kBool: reply.value = false; break;
    case ResultKind::kText: reply.value = QString(); break;
    case ResultKind::kLong: reply.value = 0; break;
    case ResultKind::kDouble:
    case ResultKind::kDate: reply.value = 0.0; break;
    default: break;
  }
  // The array is an in and out parameter. It is put into the reply before the test for a closed
  // storage, so the caller gets its own array back unless a read succeeds and replaces it.
  if (member.id == 15) reply.values << a[1];
  if (!storage) return reply;
  switch (member.id) {
    case 1:
    case 2: {
      auto sub = member.id == 1 ? storage->CreateStorage(name) : storage->OpenStorage(name);
      if (sub) reply.object = StorageObject(std::move(sub));
      break;
    }
    case 3:
      // The record's root stays the record's: only this object lets go of it.
      if (storage_) storage_->CloseStorage();
      // Marks this object alone. From now on OpenStorage gives it null, and its later calls return
      // the neutral values set above.
      storageClosed_ = true;
      reply.value = true;
      break;
    case 4:
      // A client on the bus reaches a storage through an object: another one on
      // the same storage.
      reply.object = StorageObject(storage_ ? std::make_unique<CDocumentRecordStorage>(storage->GetStorageInterface())
                                            : nullptr);
      break;
    case 5: reply.value = storage->WriteStringToStorage(name, a[1].toString()); break;
    case 6: reply.value = storage->WriteDateToStorage(name, a[1].toDouble()); break;
    case 7: reply.value = storage->WriteBoolToStorage(name, a[1].toBool()); break;
    case 8: reply.value = storage->WriteDoubleToStorage(name, a[1].toDouble()); break;
    case 9: reply.value = storage->WriteLongToStorage(name, a[1].toInt()); break;
    case 10: reply.value = storage->WriteArrayToStorage(name, AutomationArrayOf(a[1])); break;
    case 11: reply.value = storage->ReadStringFromStorage(name); break;
    case 12: reply.value = storage->ReadDoubleFromStorage(name); break;
    case 13: reply.value = storage->ReadDateFromStorage(name); break;
    case 14: reply.value = storage->ReadBoolFromStorage(name); break;
    case 15: {
      AutomationVariant array = AutomationArrayOf(a[1]);
      const bool read = storage->ReadArrayFromStorage(name, &array);
      reply.value = read;
      if (read) reply.values[0] = AutomationArrayValue(array);
      break;
    }
    case 16: reply.value = storage->ReadLongFromStorage(name); break;
    default: break;
  }
  return reply;
}

namespace {

// Appends the value's bytes as they lie in memory, in the machine's own byte order. ElementsOf
// reads them back the same way, so the two must stay in step.
template <typename T>
void AppendBytes(std::vector<uint8_t>& data, T value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  data.insert(data.end(), bytes, bytes + sizeof value);
}

template <typename T>
QList<T> ElementsOf(const AutomationVariant& array) {
  QList<T> out;
  // Bytes at the end that do not make a whole element are left out: 10 bytes read as 32-bit
  // numbers give two elements. The copy through memcpy avoids reading a value at an address not
  // aligned for its type.
  for (std::size_t at = 0; at + sizeof(T) <= array.data.size(); at += sizeof(T)) {
    T value;
    std::memcpy(&value, array.data.data() + at, sizeof value);
    out << value;
  }
  return out;
}

}  // namespace

// The value's type must match one of the list types exactly. A general QVariantList or a single
// value is not converted and comes back with isArray unset, which AutomationArrayValue turns into
// an invalid value. Texts are kept in their own list, all other elements as raw bytes.
AutomationVariant AutomationArrayOf(const QVariant& value) {
  AutomationVariant array;
  const QMetaType type = value.metaType();
  int count = 0;
  if (type == QMetaType::fromType<QList<short>>()) {
    array.elementType = kAutomationI2;
    for (short n : value.value<QList<short>>()) AppendBytes(array.data, static_cast<int16_t>(n)), ++count;
  } else if (type == QMetaType::fromType<QList<int>>()) {
    array.elementType = kAutomationI4;
    for (int n : value.value<QList<int>>()) AppendBytes(array.data, static_cast<int32_t>(n)), ++count;
  } else if (type == QMetaType::fromType<QList<double>>()) {
    array.elementType = kAutomationR8;
    for (double n : value.value<QList<double>>()) AppendBytes(array.data, n), ++count;
  } else if (type == QMetaType::fromType<QList<bool>>()) {
    // A VARIANT_BOOL: all bits set for true.
    array.elementType = kAutomationBool;
    for (bool n : value.value<QList<bool>>()) AppendBytes(array.data, static_cast<int16_t>(n ? -1 : 0)), ++count;
  } else if (type == QMetaType::fromType<QByteArray>()) {
    array.elementType = kAutomationUi1;
    const QByteArray bytes = value.toByteArray();
    array.data.assign(bytes.begin(), bytes.end());
    count = static_cast<int>(bytes.size());
  } else if (type == QMetaType::fromType<QStringList>()) {
    array.elementType = kAutomationText;
    for (const QString& text : value.toStringList()) array.texts.push_back(text);
    count = static_cast<int>(array.texts.size());
  } else {
    return array;
  }
  array.isArray = true;
  // Bounds are the first and last index, both included: three elements give 0 and 2, an empty list
  // gives 0 and -1.
  array.bounds.push_back({0, count - 1});
  return array;
}

// The inverse of AutomationArrayOf, giving back the same list types. An array of another element
// type, and a value that is no array, become an invalid QVariant.
QVariant AutomationArrayValue(const AutomationVariant& array) {
  if (!array.isArray) return {};
  switch (array.elementType) {
    case kAutomationI2: return QVariant::fromValue(ElementsOf<int16_t>(array));
    case kAutomationI4: return QVariant::fromValue(ElementsOf<int32_t>(array));
    case kAutomationR8: return QVariant::fromValue(ElementsOf<double>(array));
    case kAutomationBool: {
      QList<bool> out;
      // Any nonzero number counts as true, not just the -1 that is written for it.
      for (int16_t n : ElementsOf<int16_t>(array)) out << (n != 0);
      return QVariant::fromValue(out);
    }
    case kAutomationUi1:
      return QByteArray(reinterpret_cast<const char*>(array.data.data()), static_cast<qsizetype>(array.data.size()));
    case kAutomationText: {
      QStringList out;
      for (const QString& text : array.texts) out << text;
      return out;
    }
    default: return {};
  }
}

// ---- Folder checks by path ---------------------------------------------------------------------

int32_t CheckFolderSecurityByPath(const std::string& path) {
  if (path.size() > kPathRoom) return kPathTooLong;
  const std::string folder = CanonicalFolder(path);
  // The length is tested again because resolving a link can make the path longer than the one
  // given. A path that names no directory and one that grew too long share the answer 0.
  if (folder.empty() || folder.size() > kPathRoom) return 0;
  // Only a folder of this generation carries the marker file (on a server folder,
  // a table on its server: FileExists asks there too).
  if (!FileExists(QStringToAnsi(QDir(Wide(folder)).filePath(kFolderMarkerFile)).c_str())) return kOtherGeneration;
  return CheckFolderSecurity(folder.c_str());
}

// Answers true and fills the rights only if the login holds; otherwise the caller's array is left
// alone. A path that is too long or names no directory takes the same way as a wrong password and
// is also reported to FailedChecks.
bool ValidateFolderUserByPath(const std::string& path, const std::string& user, const std::string& password,
                              int16_t rights[6]) {
  const std::string folder = path.size() > kPathRoom ? std::string() : CanonicalFolder(path);
  int16_t found[6] = {};
  // The check writes through these pointers into the local array, so nothing reaches the caller's
  // array before the result is known.
  int16_t* outputs[6] = {&found[0], &found[1], &found[2], &found[3], &found[4], &found[5]};
  // The login's letter-case rule: ids and passwords are compared in capitals.
  std::string id = user;
  std::string secret = password;
  // Works on copies, since the user id is needed as it was typed further down. The cast to
  // unsigned char is required: toupper is undefined for the negative values that letters above 127
  // can have as char.
  for (std::string* text : {&id, &secret})
    for (char& c : *text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool valid =
      !folder.empty() && ValidateFolderUser(folder.c_str(), id.c_str(), secret.c_str(), outputs) == 1;
  // Wipes the capitalised password before either return. sodium_memzero is used because a compiler
  // may drop an ordinary overwrite of memory that is not read again.
  sodium_memzero(secret.data(), secret.size());
  if (valid) {
    FailedChecks().Succeeded(user, folder);
    std::copy(found, found + 6, rights);
    return true;
  }
  // Without a canonical folder the path is reported as it was given, so a failed check on a wrong
  // path still has a name to go by.
  FailedChecks().Failed(user, folder.empty() ? path : folder);
  return false;
}
