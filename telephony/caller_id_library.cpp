/*
 * Loads a plug-in with QLibrary, resolves its entry points by name into one file-wide Library and
 * fills a TelephonyProvider with functions that forward to them. These functions hold nothing
 * themselves: they look at the shared Library on each call, so once it is emptied they give their
 * fixed answers. The window handles are also looked up on each call, so windows may open and close
 * while the plug-in is loaded. Events run the other way: the plug-in posts messages through
 * CrvPostWindowMessage, and handleEvent lets the plug-in turn a message into a code for
 * CallerIdWindowEvent.
 */
#include "telephony/caller_id_library.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaObject>

#include <cstring>
#include <memory>

#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "core/tool_windows.h"
#include "platform/ui/window_messages.h"
#include "telephony/caller_id_window.h"
#include "telephony/modem_dialer.h"

namespace {

using Handle = std::intptr_t;
using InitEntry = std::int32_t (*)(Handle, Handle, Handle, Handle frame);
using CloseEntry = std::int32_t (*)(Handle, Handle, Handle);
using EventEntry = std::int32_t (*)(Handle, Handle, Handle, Handle window, std::uint32_t message, std::uintptr_t w,
                                    std::intptr_t l);
using LineQueryEntry = std::int32_t (*)(Handle, Handle, Handle, std::int32_t line, std::int32_t query);
using LineNumberEntry = std::int32_t (*)(Handle, Handle, Handle, std::int32_t line, char* buffer, std::int32_t size);
using LineEntry = std::int32_t (*)(Handle, Handle, Handle, std::int32_t line);
using DialEntry = std::int32_t (*)(Handle, Handle, Handle, std::int32_t line, const char* number, std::int32_t pulse);
using HangUpEntry = std::int32_t (*)(Handle, Handle, Handle, std::int32_t line, std::int32_t relink, std::int32_t mode);
using PortEntry = std::int32_t (*)(Handle, Handle, Handle, std::int32_t port);
using CountEntry = std::int32_t (*)(Handle, Handle, Handle);
using PickupEntry = std::int32_t (*)(Handle, Handle, Handle, std::int32_t line, std::int32_t relink);

// The function pointers lead into the module's code and are valid only while it is loaded. They
// are therefore dropped together with the module, by assigning a fresh Library.
struct Library {
  std::unique_ptr<QLibrary> module;
  InitEntry init = nullptr;
  CloseEntry close = nullptr;
  EventEntry event = nullptr;
  LineQueryEntry lineStatus = nullptr;
  LineNumberEntry lineNumber = nullptr;
  LineEntry offHook = nullptr;
  DialEntry dial = nullptr;
  HangUpEntry hangUp = nullptr;
  PortEntry setPort = nullptr;
  CountEntry getPort = nullptr;
  CountEntry lineCount = nullptr;
  PickupEntry pickup = nullptr;
};
Library library;

// A window that has been closed becomes 0, so the plug-in is not given a handle that no longer
// names a window.
Handle H(HWND window) { return IsWindow(window) ? static_cast<Handle>(HandleToParam(window)) : 0; }
Handle Frame() { return H(GetMainFrameWindow()); }

template <typename Entry>
void Bind(Entry& entry, const char* name) {
  // A name the plug-in does not export resolves to null, which the provider functions test for.
  // The cast checks nothing: the Entry type must match the plug-in's own signature exactly. The
  // module must already be in place.
  entry = reinterpret_cast<Entry>(library.module->resolve(name));
}

}  // namespace

extern "C" int CrvPostWindowMessage(std::intptr_t window, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam) {
  QCoreApplication* application = QCoreApplication::instance();
  // The answer 1 means the message was queued, not that it was handled. Anything wParam or lParam
  // points to must therefore still exist when the user-interface thread gets to it.
  if (!application) return 0;
  // Windows live on the user-interface thread: the handle is looked at there.
  QMetaObject::invokeMethod(
      application, [window, message, wParam, lParam] { PostMessage(HandleFromParam(window), message, wParam, lParam); },
      Qt::QueuedConnection);
  return 1;
}

bool IsCallerIdLibraryLoaded() { return library.module != nullptr; }

bool LoadCallerIdLibrary(TelephonyProvider& provider, const std::string& folder) {
  // Earlier entry points go first, so after a failed load IsCallerIdLibraryLoaded answers false.
  library = Library{};
  std::string path = folder.empty() ? GetProgramFolderPath() : folder;
  // The separator is added only when it is missing: "plugins" and "plugins/" both lead to
  // "plugins/KVCID32.so".
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += kCallerIdLibraryName;
  if (!QFileInfo::exists(QString::fromStdString(path))) return false;
  auto module = std::make_unique<QLibrary>(QString::fromStdString(path));
  if (!module->load()) return false;
  library.module = std::move(module);
  Bind(library.init, "KVCIDINITCRVCIDDLL");
  Bind(library.close, "KVCIDCLOSECRVCIDDLL");
  Bind(library.event, "KVCIDCALLBACKCRVCIDEVENT");
  Bind(library.lineStatus, "KVCIDGETCRVCIDLINESTATUS");
  Bind(library.lineNumber, "KVCIDGETCRVCIDLINECID");
  Bind(library.offHook, "KVCIDGOCRVCIDOFFHOOK");
  Bind(library.dial, "KVCIDDIALCRVCIDOUT");
  Bind(library.hangUp, "KVCIDHANGCRVCIDUP");
  Bind(library.setPort, "KVCIDSETCRVCIDCOMPORT");
  Bind(library.getPort, "KVCIDGETCRVCIDCOMPORT");
  Bind(library.lineCount, "KVCIDGETCRVCIDNUMLINES");
  Bind(library.pickup, "KVCIDASKCRVCIDFORPICKUP");

  // The provider is replaced only after the module has loaded; on either failure above, the
  // caller's provider keeps the slots it had.
  provider = TelephonyProvider{};
  provider.initialize = [](HWND frame) {
    return library.init ? library.init(Frame(), H(PhoneDialer), H(CallerIdWindow), H(frame)) : 0;
  };
  provider.shutdown = [] {
    // The plug-in is told to close while its code is still mapped; the pointers are cleared after
    // the unload. A second shutdown finds them null and just returns 0.
    if (library.close) library.close(Frame(), H(PhoneDialer), H(CallerIdWindow));
    // Closed means forgotten: every slot answers as for a missing entry point.
    if (library.module) library.module->unload();
    library = Library{};
    return 0;
  };
  // Without an event entry point the message number itself serves as the code. CallerIdWindowEvent
  // acts only on 1 and 2, so a message 1124 would then have no effect.
  provider.handleEvent = [](HWND window, int message, std::uintptr_t w, std::intptr_t l) {
    const int code = library.event ? library.event(Frame(), H(PhoneDialer), H(CallerIdWindow), H(window),
                                                   static_cast<std::uint32_t>(message), w, l)
                                   : message;
    return CallerIdWindowEvent(code, static_cast<int>(w));
  };
  provider.getLineStatus = [](int line, int query) {
    return library.lineStatus ? library.lineStatus(Frame(), H(PhoneDialer), H(CallerIdWindow), line, query) : -1;
  };
  // The last byte is set to zero whatever the plug-in wrote, so a buffer of 110 holds at most 109
  // characters. With no entry point the buffer is emptied, so the caller does not read old
  // contents.
  provider.getCallerNumber = [](int line, char* buffer, int size) {
    if (!library.lineNumber) {
      if (buffer && size > 0) buffer[0] = '\0';
      return -1;
    }
    const int answer = library.lineNumber(Frame(), H(PhoneDialer), H(CallerIdWindow), line, buffer, size);
    if (buffer && size > 0) buffer[size - 1] = '\0';
    return answer;
  };
  provider.goOffHook = [](int line) {
    return library.offHook ? library.offHook(Frame(), H(PhoneDialer), H(CallerIdWindow), line) : -1;
  };
  // The modem settings are read for each call, so a change counts from the next one. Pulse is 1
  // only when settings exist and their letter is not 'T'; with no settings it is 0.
  provider.dial = [](int line, const char* number) {
    if (!library.dial) return -1;
    const std::optional<ModemSettings> settings = CurrentModemSettings();
    const int pulse = settings && settings->modeLetter != 'T' ? 1 : 0;
    return library.dial(Frame(), H(PhoneDialer), H(CallerIdWindow), line, number ? number : "", pulse);
  };
  provider.hangUp = [](int line, int relink, int mode) {
    return library.hangUp ? library.hangUp(Frame(), H(PhoneDialer), H(CallerIdWindow), line, relink, mode) : -1;
  };
  provider.setComPort = [](int port) {
    return library.setPort ? library.setPort(Frame(), H(PhoneDialer), H(CallerIdWindow), port) : -1;
  };
  provider.getComPort = [] { return library.getPort ? library.getPort(Frame(), H(PhoneDialer), H(CallerIdWindow)) : 0; };
  provider.getLineCount = [] {
    return library.lineCount ? library.lineCount(Frame(), H(PhoneDialer), H(CallerIdWindow)) : 0;
  };
  provider.askForPickup = [](int line, int relink) {
    return library.pickup ? library.pickup(Frame(), H(PhoneDialer), H(CallerIdWindow), line, relink) : 0;
  };
  return true;
}
