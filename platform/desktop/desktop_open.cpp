/*
 * Opens files and addresses with the program the desktop has set for them, through GIO. A file
 * goes from its path to a content type, then to the default program for that type, and then to the
 * launch; an address is handed to GIO whole. ShellOpenPath decides between the two and turns the
 * outcome into a status code. The handler queries stop at the program's id and start nothing.
 */
#include "platform/desktop/desktop_open.h"

#include <gio/gio.h>

#include <memory>
#include <sys/stat.h>

namespace {

struct GObjectFree {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectFree>;

struct GFreeText {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeText>;

// Takes over the GError and frees it, so the caller must not touch it afterwards. Null means there
// was no error and leaves *error as it was.
void TakeError(GError* gerror, std::string* error) {
  if (gerror == nullptr) return;
  if (error != nullptr) *error = gerror->message;
  g_error_free(gerror);
}

void SetError(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
}

// A scheme of two letters or more followed by a colon; "C:" is a drive, no scheme.
bool HasScheme(const std::string& text) {
  GText scheme(g_uri_parse_scheme(text.c_str()));
  return scheme != nullptr && std::char_traits<char>::length(scheme.get()) >= 2;
}

// The content type of a file from its name first, then from its first bytes
// (as the file manager sees it), so that a file the name leaves uncertain still
// opens with its program.
GText ContentTypeOf(GFile* file) {
  GError* gerror = nullptr;
  GObjectPtr<GFileInfo> info(g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                               G_FILE_QUERY_INFO_NONE, nullptr, &gerror));
  if (gerror != nullptr) g_error_free(gerror);
  if (info == nullptr) return nullptr;
  const char* type = g_file_info_get_content_type(info.get());
  // The type string belongs to info, which is released on return, so a copy is handed out.
  return GText(type != nullptr ? g_strdup(type) : nullptr);
}

GAppInfo* DefaultHandlerOf(GFile* file) {
  GText type = ContentTypeOf(file);
  if (type == nullptr) return nullptr;
  // The caller owns the returned reference. FALSE also accepts programs that cannot take URIs.
  return g_app_info_get_default_for_type(type.get(), FALSE);
}

}  // namespace

bool DesktopOpenFile(const std::string& path, std::string* error) {
  struct stat status{};
  if (path.empty() || stat(path.c_str(), &status) != 0) {
    SetError(error, "the file does not exist");
    return false;
  }
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GObjectPtr<GAppInfo> handler(DefaultHandlerOf(file.get()));
  if (handler == nullptr) {
    SetError(error, "the desktop names no program for this kind of file");
    return false;
  }
  // A list of one node on the stack: the launch only borrows it and the GFile, which the smart
  // pointer keeps alive until the function ends.
  GList files{file.get(), nullptr, nullptr};
  GError* gerror = nullptr;
  const bool started = g_app_info_launch(handler.get(), &files, nullptr, &gerror);
  TakeError(gerror, error);
  return started;
}

bool DesktopOpenUri(const std::string& uri, std::string* error) {
  if (!HasScheme(uri)) {
    SetError(error, "not an address");
    return false;
  }
  GError* gerror = nullptr;
  const bool started = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &gerror);
  TakeError(gerror, error);
  return started;
}

int ShellOpenPath(const std::string& pathOrUri) {
  if (pathOrUri.empty()) return 0;
  // The scheme is tested before the file system, so text such as "ab:c" is taken as an address
  // without a look for a file of that name.
  if (HasScheme(pathOrUri)) return DesktopOpenUri(pathOrUri) ? kShellOpened : kShellNoAssociation;
  struct stat status{};
  if (stat(pathOrUri.c_str(), &status) != 0) return kShellFileNotFound;
  return DesktopOpenFile(pathOrUri) ? kShellOpened : kShellNoAssociation;
}

std::string DesktopHandlerForFile(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GObjectPtr<GAppInfo> handler(DefaultHandlerOf(file.get()));
  if (handler == nullptr) return {};
  const char* id = g_app_info_get_id(handler.get());
  // A program need not have an id, and a std::string must not be built from a null pointer.
  return id != nullptr ? id : "";
}

std::string DesktopHandlerForType(const std::string& mimeType) {
  if (mimeType.empty()) return {};
  GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type(mimeType.c_str(), FALSE));
  if (handler == nullptr) return {};
  const char* id = g_app_info_get_id(handler.get());
  return id != nullptr ? id : "";
}
