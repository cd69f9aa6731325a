/*
 * Runs one modal dialog over the linked documents among the open ones. ShowEditLinksDialog keeps a
 * LinksRun on its stack and publishes it through `running`, where LinksProc finds it. FillLinks
 * builds the list box and the vector of document pointers side by side, so SelectedLink can turn a
 * line index back into a document. A link's path is not kept here: LinkPath reads it from the
 * document's root storage whenever it is needed, so a refill shows what ChangeLinkSource last
 * stored.
 */
#include "oledocs/links_dialog.h"

#include <QFileDialog>

#include <filesystem>
#include <vector>

#include "core/error_report.h"
#include "core/text_store.h"
#include "oledocs/document_layer.h"
#include "oledocs/document_verbs.h"
#include "oledocs/storage_result.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kScreen = 641;
constexpr int kLinkList = 102;
constexpr int kUpdateButton = 103;
constexpr int kOpenSourceButton = 104;
constexpr int kChangeSourceButton = 105;
constexpr int kStatusLine = 107;
constexpr int kLinkUpToDateText = 3663;
constexpr int kLinkUnavailableText = 3664;

// links[i] is taken to be the document on list line i. The pointers belong to the open-document
// list, not to the run.
struct LinksRun {
  PVSCREEN screen = 0;
  std::vector<DocumentObject*> links;
};
// LinksProc gets no context argument, so the run reaches it this way. Non-null also means that a
// dialog is already up.
LinksRun* running = nullptr;

// Empty when the document has no root storage or its object information cannot be read.
std::string LinkPath(DocumentObject& link) {
  Storage* root = DocumentObjectRoot(&link);
  const std::optional<ObjectInfo> info = root != nullptr ? ReadObjectInfo(*root) : std::nullopt;
  return info ? info->link : std::string();
}

void FillLinks(HWND dialog, LinksRun& run) {
  const LRESULT selected = SendDlgItemMessage(dialog, kLinkList, LB_GETCURSEL);
  SendDlgItemMessage(dialog, kLinkList, LB_RESETCONTENT);
  run.links.clear();
  for (DocumentObject* link = GetNextLink(nullptr); link != nullptr; link = GetNextLink(link)) {
    run.links.push_back(link);
    const std::string text = LinkListText(*link);
    SendDlgItemMessage(dialog, kLinkList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (!run.links.empty())
    SendDlgItemMessage(dialog, kLinkList, LB_SETCURSEL, static_cast<WPARAM>(selected > 0 ? selected : 0));
  for (int button : {kUpdateButton, kOpenSourceButton, kChangeSourceButton})
    EnableWindow(GetDlgItem(dialog, button), !run.links.empty());
}

DocumentObject* SelectedLink(HWND dialog, LinksRun& run) {
  const LRESULT index = SendDlgItemMessage(dialog, kLinkList, LB_GETCURSEL);
  // With no selection the list answers a negative index, which must be caught before the cast to
  // size_t.
  if (index < 0 || static_cast<size_t>(index) >= run.links.size()) return nullptr;
  return run.links[static_cast<size_t>(index)];
}

LRESULT LinksProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  LinksRun* run = running;
  if (run == nullptr) return PvDefDialogProc(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    FillLinks(dialog, *run);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    DocumentObject* link = SelectedLink(dialog, *run);
    switch (LOWORD(wParam)) {
      case kUpdateButton:
        // A link is drawn and opened from its file: updating it is seeing that the
        // file is still there.
        if (link != nullptr)
          SetDlgItemText(dialog, kStatusLine, GetText(LinkSourceAvailable(*link) ? kLinkUpToDateText
                                                                                 : kLinkUnavailableText));
        if (link != nullptr) RefreshDocumentsWindow(link->number, link->entryId, link->contactNumber, 0);
        return 0;
      case kOpenSourceButton:
        if (link != nullptr && MayOpenDocuments()) DoDocumentVerb(link, kOpenVerb);
        else if (link != nullptr) ShowInfoMessage(kNoOpenRightText);
        return 0;
      case kChangeSourceButton: {
        if (link == nullptr) return 0;
        const QString file = QFileDialog::getOpenFileName(dialog.widget(), QString(),
                                                          QString::fromStdString(LinkPath(*link)));
        if (file.isEmpty()) return 0;
        std::string error;
        const StorageStatus status = ChangeLinkSource(*link, file.toStdString(), &error);
        // A refused file leaves its reason in error, and that text goes to the status line. A
        // failure without text, such as missing storage, is reported from the status instead.
        if (!error.empty()) SetDlgItemText(dialog, kStatusLine, error);
        else if (status != StorageStatus::kOk) CheckStorageResult(status, 0);
        FillLinks(dialog, *run);
        return 0;
      }
      default: break;
    }
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

// The walk cannot be stopped early, so once next is set the remaining visits return at once. With
// link A, plain document B and link C, passing A skips B and gives C. A previous that has left the
// list is never met, and the result is null.
DocumentObject* GetNextLink(DocumentObject* previous) {
  bool passed = previous == nullptr;
  DocumentObject* next = nullptr;
  ForEachOpenDocumentObject([&](DocumentObject& object) {
    if (next != nullptr) return;
    if (!passed) {
      passed = &object == previous;
      return;
    }
    if (object.objectKind == kLinkObject) next = &object;
  });
  return next;
}

std::string LinkListText(DocumentObject& link) { return std::string(link.description) + "  " + LinkPath(link); }

bool LinkSourceAvailable(DocumentObject& link) {
  std::string error;
  return DescribeFile(LinkPath(link), true, &error).has_value();
}

// The record is updated last, after the link is stored and committed, so a storage failure leaves
// the record untouched. Only DescribeFile is given error; later failures are told by the status
// alone.
StorageStatus ChangeLinkSource(DocumentObject& link, const std::string& path, std::string* error) {
  Storage* root = DocumentObjectRoot(&link);
  if (root == nullptr || link.storage == nullptr) return StorageStatus::kFailed;
  const std::optional<ObjectInfo> info = DescribeFile(path, true, error);
  if (!info) return StorageStatus::kFailed;
  StorageStatus status = StoreLink(*root, *info);
  if (status == StorageStatus::kOk) status = link.storage->Commit();
  if (status != StorageStatus::kOk) return status;
  const int32_t stored = UpdateDocumentRecord(link.number, link.entryId, link.contactNumber, 0, 0,
                                              link.contentSize(), ObjectTypeName(info->type).c_str(),
                                              link.drawAspect, link.position);
  return stored != 0 ? StorageStatus::kOk : StorageStatus::kFailed;
}

int ShowEditLinksDialog(HWND owner) {
  if (running != nullptr) return 1;
  LinksRun run;
  // Set before the screen loads, because LinksProc leaves every message to the default handling
  // while this is null, and the list would stay empty.
  running = &run;
  run.screen = PvLoadScreen(nullptr, kScreen, owner, &LinksProc);
  if (run.screen == 0) {
    running = nullptr;
    ReportDialogCreateFailure();
    return 1;
  }
  PvRunModal(run.screen);
  // The run is a local, so the pointer must be cleared before it goes out of scope.
  running = nullptr;
  return 1;
}
