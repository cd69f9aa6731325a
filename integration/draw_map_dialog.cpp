/*
 * Pairs the user's own address with the selected entry's and turns the two into a map service
 * request. RunDrawMapDialog loads the screen and stays in the modal loop, while DrawMapProc fills
 * the edits on WM_INITDIALOG and hands OK to Accept. Accept stores the typed address when asked,
 * builds the request and opens it; its result decides whether the dialog ends. The screen handle,
 * the last map type and the opener are held once for the whole program, so two of these dialogs
 * can't run side by side.
 */
#include "integration/draw_map_dialog.h"

#include <array>
#include <cstring>

#include "core/error_report.h"
#include "core/programs.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "integration/map_request.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "printing/merge_fields.h"

namespace {

constexpr int kDrawMapScreen = 449;
// The radio ids run in step with the map types: type 0 is 1178, type 2 is 1180.
constexpr int kFirstTypeRadio = 1178;
constexpr int kSaveBox = 3;
constexpr int kCurrentEdits = 1000;   // street, city, state, zip
// Has to follow the four current edits directly, because InitDialog limits all eight in one run
// from 1000 to 1007.
constexpr int kSelectedEdits = 1004;
constexpr int kCurrentLabels = 1322;  // to 1325
constexpr int kEditLimit = 50;
constexpr int kFirstValueText = 34760;  // Address, City, St/Prov, Zip/Postal
constexpr int kTrueText = 32874, kFalseText = 32875;
constexpr const char* kCurrentAddressKey = "Map Address\\Current Address";
constexpr const char* kServiceKey = "Map Address";
constexpr const char* kDefaultService = "https://maps.yahoo.com";
// The machine's record of its user's own contact details.
constexpr const char* kContactDetailsKey = "Contact Details";
// The merge fields of the selected address: street, city, state, zip.
constexpr int kSelectedFields[4] = {308, 310, 311, 312};

// Built on first use. While the function is empty, Accept goes to OpenWithShell instead.
MapAddressOpener& Opener() {
  static MapAddressOpener opener;
  return opener;
}

// The type chosen last, for the next opening while the program runs.
int lastMapType = kMapOfSelected;

std::string ReadValue(int scope, const char* key, int valueText) {
  char text[201] = {};
  ReadRegistryString(scope, key, GetText(valueText), "", text, 200);
  return text;
}

MapAddress ReadEdits(HWND window, int first) {
  return {GetDlgItemText(window, first), GetDlgItemText(window, first + 1), GetDlgItemText(window, first + 2),
          GetDlgItemText(window, first + 3)};
}

// A street alone doesn't count; Accept stores nothing unless both addresses pass this test.
bool HasCityLine(const MapAddress& a) { return !a.city.empty() || !a.state.empty() || !a.zip.empty(); }

void EnableCurrentAddress(HWND window, bool on) {
  for (int i = 0; i < 4; ++i) {
    EnableWindow(GetDlgItem(window, kCurrentLabels + i), on);
    EnableWindow(GetDlgItem(window, kCurrentEdits + i), on);
  }
  EnableWindow(GetDlgItem(window, kSaveBox), on);
}

int CheckedType(HWND window) {
  for (int i = 0; i < 3; ++i)
    if (IsDlgButtonChecked(window, kFirstTypeRadio + i)) return i;
  return kMapOfSelected;
}

// Each early return leaves the selected edits blank for the user to fill in by hand.
void FillSelectedAddress(HWND window) {
  const auto& identity = GetFrameworkSeams().selectedEntryIdentity;
  std::string id;
  int contact = 0;
  if (!identity || !identity(GetActiveView(), &id, &contact) || id.empty()) return;
  MergeEntry entry;
  if (ReadAddressBookRecord(id, static_cast<uint16_t>(contact), &entry) != 0) return;
  MergeFieldOptions options;
  for (int i = 0; i < 4; ++i) {
    char value[kMergeFieldValueSize] = {};
    if (MergeFieldResolver(options, &entry, GetText(kSelectedFields[i]), value) == 1)
      SetDlgItemText(window, kSelectedEdits + i, value);
  }
}

void InitDialog(HWND window) {
  for (int i = 0; i < 8; ++i) SendMessage(GetDlgItem(window, kCurrentEdits + i), EM_LIMITTEXT, kEditLimit, 0);
  CheckDlgButton(window, kFirstTypeRadio + lastMapType, 1);
  std::array<std::string, 4> current;
  for (int i = 0; i < 4; ++i) current[i] = ReadValue(kUserScope, kCurrentAddressKey, kFirstValueText + i);
  char saved[201] = {};
  ReadRegistryString(kUserScope, kCurrentAddressKey, "Save", "", saved, 200);
  bool save = std::strcmp(saved, GetText(kTrueText)) == 0;
  // A stored street without city, state and zip is dropped too: all four values are then read from
  // the machine's contact details, and the save box starts ticked.
  if (current[1].empty() && current[2].empty() && current[3].empty()) {
    save = true;
    for (int i = 0; i < 4; ++i) current[i] = ReadValue(kMachineScope, kContactDetailsKey, kFirstValueText + i);
  }
  for (int i = 0; i < 4; ++i) SetDlgItemText(window, kCurrentEdits + i, current[i].c_str());
  CheckDlgButton(window, kSaveBox, save ? 1 : 0);
  // DrawMapProc makes the same choice by comparing with the first radio, so the two agree only
  // while kMapOfSelected is 0.
  EnableCurrentAddress(window, lastMapType != kMapOfSelected);
  FillSelectedAddress(window);
}

// OK: true when the dialog may close.
bool Accept(HWND window) {
  const MapAddress current = ReadEdits(window, kCurrentEdits);
  const MapAddress selected = ReadEdits(window, kSelectedEdits);
  const int type = CheckedType(window);
  // Storing comes before the request is built. With the box clear only "Save" changes; the four
  // stored values stay as they were and fill the edits at the next opening.
  if (type != kMapOfSelected && HasCityLine(current) && HasCityLine(selected)) {
    const bool save = IsDlgButtonChecked(window, kSaveBox) != 0;
    WriteRegistryString(kUserScope, kCurrentAddressKey, "Save", GetText(save ? kTrueText : kFalseText));
    if (save) {
      const std::string* values[4] = {&current.street, &current.city, &current.state, &current.zip};
      for (int i = 0; i < 4; ++i)
        WriteRegistryString(kUserScope, kCurrentAddressKey, GetText(kFirstValueText + i), values[i]->c_str());
    }
  }
  lastMapType = type;
  std::string request;
  const int result = BuildMapRequest(MapServiceAddress(), type, current, selected, &request);
  // Only these two results keep the dialog open for a correction. Any other nonzero result closes
  // it without opening a map.
  if (result == kSelectedIncompleteText || result == kCurrentIncompleteText) {
    ShowInfoMessage(result);
    return false;
  }
  if (result == 0) {
    const MapAddressOpener& opener = Opener();
    if (opener) opener(request, window);
    else OpenWithShell(request.c_str(), window);
  }
  return true;
}

// Kept here because DrawMapProc gets only a window, while PvEndScreen needs the screen.
PVSCREEN screen = 0;

LRESULT DrawMapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    InitDialog(window);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (id >= kFirstTypeRadio && id < kFirstTypeRadio + 3) EnableCurrentAddress(window, id != kFirstTypeRadio);
    if (id == IDOK) {
      if (Accept(window)) PvEndScreen(screen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

MapAddressOpener SetMapAddressOpener(MapAddressOpener opener) {
  // The former opener goes back to the caller, who can put it in place again later.
  MapAddressOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

std::string MapServiceAddress() {
  char text[201] = {};
  ReadRegistryString(kUserScope, kServiceKey, "Service", kDefaultService, text, 200);
  // Only a secure address: a request names the user's addresses.
  return std::strncmp(text, "https://", 8) == 0 ? text : kDefaultService;
}

int RunDrawMapDialog(HWND parent) {
  screen = PvLoadScreen(nullptr, kDrawMapScreen, parent, &DrawMapProc);
  if (!screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  PvRunModal(screen);
  screen = 0;
  return 0;
}
