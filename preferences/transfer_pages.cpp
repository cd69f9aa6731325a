// The Transfer page (what a transfer carries and how duplicates are treated) and
// the Dialing page (how numbers are dialled, the modem's line and strings, the
// prefixes and area codes).

#include "preferences/transfer_pages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/checked_format.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/settings_page.h"
#include "preferences/user_accounts.h"
#include "preferences/user_field_store.h"

namespace {

using K = SettingKind;

const SettingControl kTransferSettings[] = {
    {K::kBit, 1030, 2, {106}, {0x01}},  {K::kBit, 1030, 2, {108}, {0x02}}, {K::kBit, 1030, 2, {109}, {0x04}},
    {K::kBit, 1030, 2, {107}, {0x08}},  {K::kBit, 1030, 2, {110}, {0x10}}, {K::kCheck, 1032, 2, {124}, {}},
    {K::kCheck, 1034, 2, {111}, {}},    {K::kCheck, 1036, 2, {112}, {}},   {K::kCheck, 1060, 2, {113}, {}},
};

constexpr int kByHandRadio = 102;
constexpr int kModemRadio = 103;
constexpr int kTapiRadio = 104;
constexpr int kTapiProperties = 106;
constexpr int kTapiDevice = 107;
constexpr int kListenBox = 108;
constexpr int kDeviceBox = 141;
constexpr int kRateList = 143;
constexpr int kDataBitsList = 145;
constexpr int kParityList = 147;
constexpr int kStopBitsList = 149;
constexpr int kFirstDialingControl = 102;
constexpr int kLastDialingControl = 149;
constexpr std::uint16_t kModemPortCode = 26;
constexpr std::uint16_t kDataBitsCode = 36;
constexpr std::int32_t kSevenDataBits = 2;
constexpr std::uint16_t kUseTapi = 1552;
constexpr std::uint16_t kTapiDeviceId = 1554;
constexpr std::uint16_t kTapiAddressId = 1556;
// The line and address the Device dialog chose while the page is open; stored
// with the page.
int chosenTapiDevice = -1;
int chosenTapiAddress = -1;
constexpr std::int32_t kDialByHand = 3;

const SettingControl kDialingSettings[] = {
    {K::kRadio, 28, 2, {124, 125}, {'T', 'P'}},
    {K::kChoice, 30, 2, {143}, {128, 160, 192, 224, 512}},
    {K::kChoice, 32, 2, {147}, {0, 8, 24}},
    {K::kChoice, 34, 2, {149}, {0, 4}},
    {K::kChoice, 36, 2, {145}, {2, 3}},
    {K::kText, 38, 40, {132}, {}},
    {K::kText, 78, 40, {134}, {}},
    {K::kText, 118, 40, {136}, {}},
    {K::kText, 158, 40, {138}, {}},
    {K::kChoice, 198, 2, {128}, {0, 1, 2}},
    {K::kChoice, 200, 2, {130}, {0, 1, 2}},
    {K::kText, 202, 40, {120}, {}},
    {K::kText, 242, 40, {122}, {}},
    {K::kText, 282, 40, {118}, {}},
    {K::kText, 1072, 6, {111}, {}},
    {K::kText, 1078, 6, {113}, {}},
    {K::kText, 1084, 6, {115}, {}},
    {K::kCheck, 1558, 2, {108}, {}},
};

// The port codes of a modem ("COM1" to "COM4" in older settings).
const std::vector<std::int32_t> kPorts = {0, 1, 4, 5};
constexpr int kInternationalPrefixBox = 139;

// Whether the page shows the logged-in user's own settings: the modem's device
// and the international prefix belong to the desktop's user, not to the record.
bool OwnRecord(const UserFileRecord& record) {
  const char* name = reinterpret_cast<const char*>(record.bytes + 2);
  return strncmp(name, CurrentUserId, kUserNameSize) == 0;
}

// Without telephony devices TAPI cannot be chosen and its dialogs have nothing to
// show.
bool TelephonyDevicesPresent() {
  const auto& telephony = GetDialingPageTelephony();
  return telephony.devicesPresent && telephony.devicesPresent();
}

// The settings just applied take effect at once: the provider they choose
// becomes current, and for the logged-in user's own settings the port follows.
void ApplyDialingSettings(const UserFileRecord& record) {
  const auto& telephony = GetDialingPageTelephony();
  const bool tapi = ReadSetting(record.bytes, kUseTapi, 2) != 0;
  if (telephony.selectProvider) telephony.selectProvider(tapi ? 0 : 1, 0);
  if (telephony.setComPort && OwnRecord(record)) telephony.setComPort(ReadSetting(record.bytes, kModemPortCode, 2));
}

void EnableDialingControls(SettingsPage& page, DialingMethod method) {
  HWND screen = PvGetScreenWindow(page.screen);
  for (int id = kFirstDialingControl; id <= kLastDialingControl; ++id) {
    bool on = DialingControlEnabled(method, id);
    if (id == kTapiRadio || (id >= kTapiProperties && id <= kListenBox)) on = on && TelephonyDevicesPresent();
    // No line is watched for incoming calls (only a caller-ID library reports them).
    if (id == kListenBox) on = false;
    if (HWND control = GetDlgItem(screen, id)) EnableWindow(control, on);
  }
}

// The take-over list.
constexpr std::uint16_t kTakeOverMask = 1012;
constexpr int kTakeOverList = 103;
constexpr int kNotTakenOverButton = 104;
constexpr int kTakenOverButton = 105;
constexpr std::uint32_t kUserChangedBit = 0x80000000u;
constexpr int kFirstFieldText = 299;
constexpr int kOwnerText = 332;
constexpr int kOwnerBit = 28;
constexpr int kCompanyText = 305;
constexpr int kCompanyRowText = 1435;
constexpr int kRowFormText = 1436;
constexpr int kStateTexts[] = {1432, 1433, 1434};
constexpr int kUserFieldsRowText = 1472;

std::uint32_t takeOverMask = 0;
std::vector<TakeOverRow> shownRows;

std::string RowText(const TakeOverRow& row) {
  // Each lookup shares one buffer: the name is copied before the next.
  const std::string name = row.field ? row.name : std::string(GetText(row.text));
  const std::string state = GetText(kStateTexts[static_cast<int>(row.state)]);
  const std::string form = GetText(kRowFormText);
  return FormatText(form, name.c_str(), state.c_str());
}

void FillTakeOverList(PVSCREEN screen) {
  HWND list = PvGetFieldWindow(screen, kTakeOverList);
  if (!list) return;
  const auto selected = SendMessage(list, LB_GETCURSEL);
  SendMessage(list, LB_RESETCONTENT);
  shownRows = TakeOverRows(takeOverMask);
  for (TakeOverRow& row : UserFieldTakeOverRows()) shownRows.push_back(std::move(row));
  for (const TakeOverRow& row : shownRows) {
    const std::string text = RowText(row);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessage(list, LB_SETCURSEL, selected >= 0 ? selected : 0);
}

void ChangeSelectedRow(SettingsPage& page, int how) {
  HWND list = PvGetFieldWindow(page.screen, kTakeOverList);
  const auto index = SendMessage(list, LB_GETCURSEL);
  if (index < 0 || index >= static_cast<LRESULT>(shownRows.size())) return;
  const TakeOverRow& row = shownRows[static_cast<size_t>(index)];
  const bool takenOver = how == kTakenOverButton || (how == 0 && row.state == TakeOver::kNo);
  if (row.field) {
    // A field's own state is written at once: a field that is gone or out of
    // reach stays as it was shown.
    if (SetFieldNoTransfer(row.field, !takenOver) != 0) return;
  } else {
    const std::uint32_t changed = SetTakeOver(takeOverMask, row, takenOver);
    if (changed == takeOverMask) return;
    takeOverMask = changed;
  }
  FillTakeOverList(page.screen);
  // The field rows cannot be taken back: the sheet offers Close, not Cancel.
  PageCancelToClose(PvGetScreenWindow(page.screen));
}

}  // namespace

std::vector<TakeOverRow> TakeOverRows(std::uint32_t mask) {
  std::vector<TakeOverRow> rows;
  auto state = [mask](int bit) { return (mask >> bit) & 1u ? TakeOver::kYes : TakeOver::kNo; };
  for (int text = kFirstFieldText; text <= kOwnerText; ++text) {
    if (text >= 324 && text <= 331) continue;
    // First and last name, the middle initial and the id make the entry the same
    // entry: they are never taken over.
    const bool fixed = text == 300 || text == 301 || text == 302 || text == 322;
    const int bit = text == kOwnerText ? kOwnerBit : text - kFirstFieldText;
    rows.push_back({text == kCompanyText ? kCompanyRowText : text, fixed ? -1 : bit,
                    fixed ? TakeOver::kAlways : state(bit)});
  }
  for (int i = 0; i < 3; ++i) rows.push_back({1437 + i, 25 + i, state(25 + i)});
  rows.push_back({kUserFieldsRowText, -1, TakeOver::kAlways});
  return rows;
}

std::vector<TakeOverRow> UserFieldTakeOverRows() {
  std::vector<TakeOverRow> rows;
  std::vector<UserFieldRow> fields;
  ListUserFieldDefinitions(&fields);
  for (const UserFieldRow& field : fields) {
    if (field.usage & kOpportunityFieldUsage) continue;
    rows.push_back({0, -1, field.noTransfer ? TakeOver::kNo : TakeOver::kYes, field.number, field.name});
  }
  return rows;
}

std::uint32_t SetTakeOver(std::uint32_t mask, const TakeOverRow& row, bool takenOver) {
  if (row.bit < 0) return mask;
  const std::uint32_t bit = 1u << row.bit;
  return (takenOver ? mask | bit : mask & ~bit) | kUserChangedBit;
}

std::span<const SettingControl> TransferPageSettings() { return kTransferSettings; }
std::span<const SettingControl> DialingPageSettings() { return kDialingSettings; }

void LoadDialingMethod(const UserFileRecord& record, PageFields& fields) {
  const std::int32_t port = ReadSetting(record.bytes, kModemPortCode, 2);
  const bool byHand = port == kDialByHand;
  const bool tapi = !byHand && ReadSetting(record.bytes, kUseTapi, 2) == 1;
  fields.checks[kByHandRadio] = byHand;
  fields.checks[kTapiRadio] = tapi;
  fields.checks[kModemRadio] = !byHand && !tapi;
  // A rate, parity or stop bits the lists do not know shows their usual choice,
  // which apply then writes, rather than an empty list.
  for (const auto& [list, usual] : {std::pair{kRateList, 1}, std::pair{kParityList, 0}, std::pair{kStopBitsList, 0}}) {
    const auto found = fields.choices.find(list);
    if (found == fields.choices.end() || found->second < 0) fields.choices[list] = usual;
  }
  fields.choices[kDataBitsList] = ReadSetting(record.bytes, kDataBitsCode, 2) == kSevenDataBits ? 0 : 1;
}

bool DialingControlEnabled(DialingMethod method, int control) {
  if (control >= kByHandRadio && control <= kTapiRadio) return true;
  const bool tapiControl = control >= kTapiProperties && control <= kListenBox;
  if (method == DialingMethod::kTapi) return tapiControl;
  if (tapiControl) return false;
  // The area codes and the long distance prefix (110 to 115) serve dialling by
  // hand as well; so do the prefixes and suffixes (127 to 138).
  const bool modemOnly = (control >= 117 && control <= 125) || (control >= 140 && control <= 149);
  return method == DialingMethod::kModem || !modemOnly;
}

DialingPageTelephony& GetDialingPageTelephony() {
  static DialingPageTelephony telephony;
  return telephony;
}

void SaveDialingMethod(const PageFields& fields, UserFileRecord& record) {
  auto checked = [&fields](int id) {
    const auto found = fields.checks.find(id);
    return found != fields.checks.end() && found->second != 0;
  };
  if (checked(kByHandRadio)) {
    // Dialling by hand is a port code of its own, whatever the port list shows.
    WriteSetting(record.bytes, kModemPortCode, 2, kDialByHand);
    WriteSetting(record.bytes, kUseTapi, 2, 0);
    return;
  }
  WriteSetting(record.bytes, kUseTapi, 2, checked(kTapiRadio) ? 1 : 0);
  const std::int32_t port = ReadSetting(record.bytes, kModemPortCode, 2);
  if (std::find(kPorts.begin(), kPorts.end(), port) == kPorts.end())
    WriteSetting(record.bytes, kModemPortCode, 2, kPorts[0]);
}

void InstallTransferPages() {
  auto transfer = NewSettingsPage(PrefPage::kTransfer, 235, 51318, kTransferSettings);
  transfer->prepare = [](SettingsPage& page) {
    // Only the administrator decides which fields a transfer takes over.
    if (!CurrentUserIsMaster())
      for (int id : {kNotTakenOverButton, kTakenOverButton}) PvDisableField(page.screen, id);
  };
  transfer->loaded = [](SettingsPage& page, const UserFileRecord& record) {
    takeOverMask = static_cast<std::uint32_t>(ReadSetting(record.bytes, kTakeOverMask, 4));
    FillTakeOverList(page.screen);
  };
  transfer->command = [](SettingsPage& page, int id, int code) {
    if (!CurrentUserIsMaster()) return;
    if ((id == kNotTakenOverButton || id == kTakenOverButton) && code == BN_CLICKED) ChangeSelectedRow(page, id);
    else if (id == kTakeOverList && code == LBN_DBLCLK) ChangeSelectedRow(page, 0);
  };
  transfer->saving = [](SettingsPage&, UserFileRecord& record) {
    if (CurrentUserIsMaster()) WriteSetting(record.bytes, kTakeOverMask, 4, static_cast<std::int32_t>(takeOverMask));
  };
  RegisterPreferencePage(PrefPage::kTransfer, MakeSettingsPage(transfer));

  auto dialing = NewSettingsPage(PrefPage::kDialing, 234, 51297, kDialingSettings);
  dialing->prepare = [](SettingsPage& page) {
    const auto& telephony = GetDialingPageTelephony();
    FillChoiceList(page.screen, kDeviceBox,
                   telephony.modemDevices ? telephony.modemDevices() : std::vector<std::string>{});
    FillChoiceList(page.screen, 143, {"1200", "2400", "4800", "9600", "9600+"});
    FillChoiceList(page.screen, 145, {"7", "8"});
    FillChoiceList(page.screen, 147, {"None", "Odd", "Even"});
    FillChoiceList(page.screen, 149, {"1", "2"});
    FillChoiceList(page.screen, 128, {"None", "Primary", "Alternate"});
    FillChoiceList(page.screen, 130, {"None", "Primary", "Alternate"});
    if (!TelephonyDevicesPresent())
      for (int id : {kTapiRadio, kTapiProperties, kTapiDevice, kListenBox}) PvDisableField(page.screen, id);
  };
  dialing->loaded = [](SettingsPage& page, const UserFileRecord& record) {
    chosenTapiDevice = chosenTapiAddress = -1;
    LoadDialingMethod(record, page.fields);
    for (int id : {kByHandRadio, kModemRadio, kTapiRadio})
      PvBindField(page.screen, id, &page.fields.checks[id], sizeof(std::int32_t));
    // The device the settings name, an older "COM1" to "COM4" shown as the device
    // it stands for; empty when none was chosen.
    const auto& telephony = GetDialingPageTelephony();
    const HWND screen = PvGetScreenWindow(page.screen);
    // Dialling by hand shows the device the modem would take, as the first port's.
    std::int32_t port = ReadSetting(record.bytes, kModemPortCode, 2);
    if (std::find(kPorts.begin(), kPorts.end(), port) == kPorts.end()) port = kPorts[0];
    SetDlgItemText(screen, kDeviceBox, telephony.modemDevice ? telephony.modemDevice(port) : "");
    SetDlgItemText(screen, kInternationalPrefixBox,
                   telephony.internationalPrefix ? telephony.internationalPrefix() : "");
    EnableDialingControls(page, page.fields.checks[kByHandRadio]  ? DialingMethod::kByHand
                                : page.fields.checks[kTapiRadio] ? DialingMethod::kTapi
                                                                 : DialingMethod::kModem);
  };
  dialing->command = [](SettingsPage& page, int id, int code) {
    if (code != BN_CLICKED) return;
    if (id == kTapiProperties) {
      const auto& telephony = GetDialingPageTelephony();
      if (telephony.dialingProperties) telephony.dialingProperties(PvGetScreenWindow(page.screen));
      return;
    }
    if (id == kTapiDevice) {
      const auto& telephony = GetDialingPageTelephony();
      int device = -1, address = -1;
      if (telephony.selectDevice && telephony.selectDevice(PvGetScreenWindow(page.screen), &device, &address) == 0 &&
          device >= 0 && address >= 0) {
        chosenTapiDevice = device;
        chosenTapiAddress = address;
      }
      return;
    }
    if (id == kByHandRadio) EnableDialingControls(page, DialingMethod::kByHand);
    else if (id == kModemRadio) EnableDialingControls(page, DialingMethod::kModem);
    else if (id == kTapiRadio) EnableDialingControls(page, DialingMethod::kTapi);
  };
  dialing->saving = [](SettingsPage& page, UserFileRecord& record) {
    SaveDialingMethod(page.fields, record);
    const auto& telephony = GetDialingPageTelephony();
    const HWND screen = PvGetScreenWindow(page.screen);
    if (OwnRecord(record) && page.fields.checks[kModemRadio] && telephony.setModemDevice)
      telephony.setModemDevice(GetDlgItemText(screen, kDeviceBox));
    if (OwnRecord(record) && !page.fields.checks[kTapiRadio] && telephony.setInternationalPrefix)
      telephony.setInternationalPrefix(GetDlgItemText(screen, kInternationalPrefixBox));
    if (chosenTapiDevice >= 0) {
      WriteSetting(record.bytes, kTapiDeviceId, 2, chosenTapiDevice);
      WriteSetting(record.bytes, kTapiAddressId, 2, chosenTapiAddress);
    }
    ApplyDialingSettings(record);
  };
  RegisterPreferencePage(PrefPage::kDialing, MakeSettingsPage(dialing));
}
