/*
 * Starts an outside program, or calls an add-in, from one command text. An add-in library is
 * loaded and called inside this process, and nothing else is tried for it. For other commands the
 * user's own processes are searched under /proc, unless the caller or the program's name rules
 * that out, and a match whose window can be raised ends the call. Otherwise the program is
 * started, and a result below 32 hands the text to the desktop. Loaded libraries and the window
 * raiser sit in function-local statics, so they outlast the call that set them.
 */
#include "integration/program_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

#include "core/collation.h"
#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/programs.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "framework/framework_seams.h"
#include "platform/ui/cursors.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kRunningMapText = 1106;
constexpr int kAlternativeLength = 39;
constexpr const char* kOwnPrefix = "crvwin";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The file name without folder and extension.
std::string BaseName(const std::string& path) {
  // Only the last extension is cut: "/opt/tools/edit.v2.sh" gives "edit.v2". Both sides of the
  // process comparison go through this function, so they are shortened alike.
  return QFileInfo(QString::fromLocal8Bit(path.c_str())).completeBaseName().toLocal8Bit().toStdString();
}

// Takes at most one quote from each end, independently. A text of one single quote is empty after
// the first step, which is why the second step checks for empty again.
std::string Unquoted(std::string text) {
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  if (!text.empty() && text.back() == '"') text.pop_back();
  return text;
}

// ---- Raising a window on X11 -----------------------------------------------------------

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  // An atom that cannot be had comes back as XCB_ATOM_NONE, and the caller then leaves out the
  // window search.
  const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}

// The first viewable top-level window whose _NET_WM_PID is the process, asked to
// become the active window (the window manager raises it and restores it when
// iconic).
bool RaiseOnX11(std::int64_t process, bool) {
  // On another display platform the answer is false, and the launcher goes on to start the
  // program.
  if (QGuiApplication::platformName() != "xcb") return false;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  // xcb_connect reports failure through a connection object in an error state, and that object
  // still has to be disconnected.
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  // The screen number comes from the display setting; the iterator has to be stepped to that
  // screen to get its root window.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;
  const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
  const xcb_atom_t activeAtom = Atom(c, "_NET_ACTIVE_WINDOW");
  bool raised = false;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (tree && pidAtom != XCB_ATOM_NONE && activeAtom != XCB_ATOM_NONE) {
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // From the top of the stacking order down.
    for (int i = count - 1; i >= 0 && !raised; --i) {
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
      const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      if (!viewable) continue;
      xcb_get_property_reply_t* property = xcb_get_property_reply(
          c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
      // One 32-bit unit was asked for, so a usable answer is exactly 4 bytes long. A window
      // without the property gives length 0 and is passed over before the value is read.
      if (property && xcb_get_property_value_length(property) == 4 &&
          *static_cast<const uint32_t*>(xcb_get_property_value(property)) == static_cast<uint32_t>(process)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = children[i];
        event.type = activeAtom;
        event.data.data32[0] = 2;  // a request of the user's
        // The message goes to the root window with the substructure masks, since that is where a
        // window manager listens for such requests. True therefore means that the request was
        // sent, not that the window came forward.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // xcb buffers its requests, so the message must be flushed before the connection is
        // closed.
        xcb_flush(c);
        raised = true;
      }
      std::free(property);
    }
  }
  std::free(tree);
  xcb_disconnect(c);
  return raised;
}

ProgramWindowRaiser& Raiser() {
  static ProgramWindowRaiser raiser = RaiseOnX11;
  return raiser;
}

// ---- Add-ins -----------------------------------------------------------------------------

// Only by absolute path or from the program folder, never through the library
// search path.
std::string AddInPath(const std::string& command) {
  const QFileInfo info(QString::fromLocal8Bit(command.c_str()));
  if (info.isAbsolute()) return command;
  if (command.find('/') != std::string::npos || command.find('\\') != std::string::npos) return {};
  return QDir(QString::fromLocal8Bit(GetProgramFolderPath().c_str()))
      .filePath(QString::fromLocal8Bit(command.c_str()))
      .toLocal8Bit()
      .toStdString();
}

// Answers in the launcher's numbering: 0 when the path is refused, the library does not load or
// the entry reports a failure, and 32 when the entry returns 0.
int CallAddIn(const std::string& command) {
  const std::string path = AddInPath(command);
  if (path.empty()) return 0;
  // A loaded add-in stays loaded.
  static std::map<std::string, std::unique_ptr<QLibrary>> loaded;
  auto& library = loaded[path];
  if (!library) {
    auto candidate = std::make_unique<QLibrary>(QString::fromLocal8Bit(path.c_str()));
    if (!candidate->load()) {
      // The lookup above has already made an empty slot; it is removed so that the map holds
      // loaded libraries only and a later call tries again.
      loaded.erase(path);
      return 0;
    }
    library = std::move(candidate);
  }
  const auto entry = reinterpret_cast<AddInEntry>(library->resolve(kAddInEntryName));
  if (!entry) return 32;
  // The copy takes the whole user id field, and the extra zero byte ends the text even when the id
  // fills the field.
  char user[sizeof CurrentUserId + 1] = {};
  std::memcpy(user, CurrentUserId, sizeof CurrentUserId);
  const HWND frame = GetMainFrameWindow();
  const auto handle = reinterpret_cast<std::intptr_t>(frame.widget());
  return entry(handle, FolderIsOpen, user, 0, 0, 0, 0) == 0 ? 32 : 0;
}

}  // namespace

bool IsAddInName(const std::string& command) {
  return command.size() >= 4 && Lower(command.substr(command.size() - 3)) == ".so";
}

std::int64_t FindRunningProgram(const std::string& name, const std::string& alternative) {
  const std::string wanted = Lower(name);
  const std::string other = Lower(alternative);
  if (wanted.empty() && other.empty()) return 0;
  const uid_t self = getuid();
  const QDir proc("/proc");
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const std::int64_t process = entry.toLongLong(&number);
    // Entries that are not numbers are no processes, and this process is left out so that the
    // program cannot find itself.
    if (!number || process == getpid()) continue;
    const QFileInfo info(proc.filePath(entry));
    if (info.ownerId() != self) continue;
    // The executable, or for a script the command's first word.
    const QString exe = QFileInfo(proc.filePath(entry) + "/exe").symLinkTarget();
    std::string base = Lower(BaseName(exe.toLocal8Bit().toStdString()));
    // An executable link that cannot be read gives an empty base name, which must not count as
    // equal to an empty name.
    if (!base.empty() && (base == wanted || (!other.empty() && base == other))) return process;
  }
  return 0;
}

void SetProgramWindowRaiser(ProgramWindowRaiser raiser) { Raiser() = raiser ? std::move(raiser) : RaiseOnX11; }

int LaunchProgramOrAddIn(const std::string& text, const std::vector<std::string>& parameters, bool doNotLook,
                         bool startMinimised, bool minimiseMainWindow) {
  const std::string command = Unquoted(text);
  // Add-ins are settled before the main window is minimised, so that option has no effect on them.
  if (IsAddInName(command)) return CallAddIn(command);
  const std::string file = BaseName(command);
  if (minimiseMainWindow)
    if (QWidget* frame = GetMainFrameWindow().widget()) frame->showMinimized();
  // Names beginning with the program's own prefix, 6 characters long, skip the search, so another
  // copy can be started.
  const bool own = CollateCompareN(file.c_str(), kOwnPrefix, 6) == 0;
  if (!doNotLook && !own && !file.empty()) {
    char alternative[kAlternativeLength + 1] = {};
    const std::string subKey = GetText(kRunningMapText);
    const std::string valueName = QFileInfo(QString::fromLocal8Bit(command.c_str())).fileName().toLocal8Bit().toStdString();
    // The value is looked up by file name with its extension and may give a second name under
    // which the program runs. The buffer is one byte longer than the length passed.
    ReadRegistryString(kMachineScope, subKey.c_str(), valueName.c_str(), "", alternative, kAlternativeLength);
    const std::int64_t running = FindRunningProgram(file, BaseName(alternative));
    // A process without a window that can be raised does not end the call; a new copy is started
    // instead.
    if (running && Raiser()(running, startMinimised)) return kProgramAlreadyRunning;
  }
  SetCursor(LoadStandardCursor(IDC_WAIT));
  int result = RunProgram(command.c_str(), parameters, 0);
  if (result < 32 && OpenWithShell(command.c_str())) result = kProgramStarted;
  SetCursor(nullptr);
  return result;
}
