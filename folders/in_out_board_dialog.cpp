// The in/out board (dialog 466) and the user status dialog (467). The board's
// rows live in the list host control (1289), one PegBoardRow per node.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/in_out_board.h"
#include "framework/list_host.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kBoardDialog = 466;
constexpr int kStatusDialog = 467;
constexpr int kRowList = 1289;
constexpr int kStatusButton = 5;
constexpr int kAppointmentButton = 1292;
constexpr int kRefreshButton = 1293;
constexpr int kStatusUserId = 1294;
constexpr int kFollowCalendar = 1295;
constexpr int kStatusIn = 1303;
constexpr int kStatusOut = 1296;
constexpr int kRemarkEdit = 1015;
constexpr int kMaxRemark = 79;

constexpr int kStatusTexts[] = {32842, 32843, 32844, 32845, 32860};
constexpr int kUserGoneText = 32861;
constexpr int kUserGone = 4;
constexpr int kNoAppointmentText = 6166;
constexpr int kAppointmentRefusedText = 6165;
constexpr int kFirstHeading = 6159;
constexpr int kBoardColumns = 6;
// Right edges of the columns, in characters.
constexpr int kColumnEdges[kBoardColumns] = {8, 18, 24, 49, 79, 109};

FileTable& Table() { return MainFileTable(); }

// RunUserStatusDialog needs this for Cancel, where no update has released the lock that
// LoadUserStatus took.
void ReleaseUsersFile() {
  uint32_t length = 0;
  char unused[4] = {};
  UnlockRecord(kUsersFile, unused, &length, rm::kUnlockAll, Table());
}

// A row can carry a number outside the board's own statuses, because CheckCalendarForRow passes an
// appointment's time status through; 7, for instance, shows the text of kBoardUnknown.
const char* StatusText(int32_t status) {
  return GetText(kStatusTexts[status >= 0 && status <= kBoardNoRsvp ? status : kBoardUnknown]);
}

// Status, user, the appointment's bitmap (not drawn yet), remark and the entry's
// two names, each in its column on one line.
void PaintRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int,
              const ListColumn* columns, int) {
  const auto* row = static_cast<const PegBoardRow*>(node ? static_cast<void*>(node->data) : nullptr);
  if (!row) return;
  const char* texts[kBoardColumns] = {StatusText(row->status), row->userId, "", row->remark, row->firstName,
                                      row->secondName};
  // The first character width of a row is the list's own (the current-row mark).
  int left = charWidth;
  for (int column = 0; column < kBoardColumns; ++column) {
    // Two pixels stay free on both sides. With a character width of 8, no offset and a right edge
    // of 64, column 0 is drawn from 10 to 62 and column 1 starts at 66.
    RECT cell{left + xOffset + 2, y, columns[column].rightEdgePx + xOffset - 2, y + height};
    left = columns[column].rightEdgePx;
    SetTextColor(dc, columns[column].textColour);
    DrawText(dc, texts[column], -1, &cell, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  }
}

// Works the board through messages to its list control; the dialog handle is its only state. The
// rows live in blocks held by the list, so a pointer from Current is good only until Fill frees
// them. The methods that open a dialog therefore copy the user id first.
struct Board {
  HWND dialog;

  HWND Host() const { return GetDlgItem(dialog, kRowList); }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return SendMessage(Host(), message, wParam, lParam);
  }
  const PegBoardRow* Current() const {
    if (Send(kHostCount) <= 0) return nullptr;
    LRESULT data = Send(kHostDataAt, Send(kHostCurrentPosition));
    return data == -1 ? nullptr : reinterpret_cast<const PegBoardRow*>(data);
  }
  void UpdateAppointmentButton() const {
    const PegBoardRow* row = Current();
    EnableWindow(GetDlgItem(dialog, kAppointmentButton), row && row->fromAppointment);
  }

  // kColumnEdges holds right edges while the list wants widths, so each width is the edge less the
  // one before it: 8, 10, 6, 25, 30 and 30 characters, turned into pixels by the list's character
  // width.
  void SetUp() const {
    Send(kHostSetColumnCount, kBoardColumns);
    Send(kHostSetRowPainter, 0, reinterpret_cast<LPARAM>(&PaintRow));
    const int charWidth = static_cast<int>(Send(kHostCharWidth));
    int left = 0;
    for (int column = 0; column < kBoardColumns; ++column) {
      Send(kHostSetHeading, column, reinterpret_cast<LPARAM>(GetText(kFirstHeading + column)));
      Send(kHostSetColumnWidth, column, (kColumnEdges[column] - left) * charWidth);
      left = kColumnEdges[column];
    }
  }

  // Fills again; the user's row is made current, else the current user's, else the
  // first.
  void Fill(const std::string& user) {
    SetCursor(LoadStandardCursor(IDC_WAIT));
    std::vector<PegBoardRow> rows = FillPegBoard();
    // The nodes are appended in this order, so an index into rows is also the position that
    // kHostShowAt takes.
    std::sort(rows.begin(), rows.end(),
              [](const PegBoardRow& a, const PegBoardRow& b) { return CollateCompare(a.userId, b.userId) < 0; });
    Send(kHostFreeAll);
    int current = -1;
    int own = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Each node needs a block that outlives rows; the list frees it at the next kHostFreeAll.
      // When memory runs out the list ends early.
      auto* block = static_cast<PegBoardRow*>(AllocateMemory(sizeof(PegBoardRow)));
      if (!block) break;
      *block = rows[i];
      Send(kHostAppend, 0, reinterpret_cast<LPARAM>(block));
      if (CollateCompare(rows[i].userId, user.c_str()) == 0) current = static_cast<int>(i);
      if (CollateCompare(rows[i].userId, CurrentUserId) == 0) own = static_cast<int>(i);
    }
    Send(kHostShowFromFirst);
    // current stays -1 when the wanted user has no row, and own stays 0 when the logged-in user
    // has none.
    if (!rows.empty()) Send(kHostShowAt, current >= 0 ? current : own);
    UpdateAppointmentButton();
    SetCursor(nullptr);
  }

  void UserStatus() {
    const PegBoardRow* row = Current();
    if (!row) return;
    const std::string user = row->userId;
    if (RunUserStatusDialog(dialog, user.c_str()) == kUserGone) ShowInfoMessage(kUserGoneText);
    // Filled again after every outcome, so a changed status shows and the row of a user who is
    // gone disappears.
    Fill(user);
  }

  // The row is only a snapshot, so the appointment is read again under a lock and permission is
  // judged on that fresh record, not on fromAppointment alone. The lock is held while the dialog
  // is open. Once the file could be opened, the board is filled again even when the record could
  // not be read.
  void Appointment() {
    const PegBoardRow* row = Current();
    if (!row) return;
    if (!row->fromAppointment) {
      MessageBox(dialog, GetText(kNoAppointmentText), "", MB_OK | MB_ICONINFORMATION);
      return;
    }
    const std::string user = row->userId;
    if (OpenDataFile(kAppointmentFile, 0, "", 0, Table(), 1) != 0) return;
    AppointmentRecord appointment{};
    // A direct read takes the record position from the first bytes of the data buffer and then
    // overwrites them with the record.
    std::memcpy(&appointment, &row->position, sizeof row->position);
    uint32_t length = kAppointmentRecordSize;
    char key[256] = {};
    if (GetRecordDirect(kAppointmentFile, &appointment, &length, key, 2, kLockWait, Table()) == 0) {
      if (!MayOpenBoardAppointment(&appointment)) {
        ShowInfoMessage(kAppointmentRefusedText);
      } else if (const BoardCalendarSeams& seams = GetBoardCalendarSeams(); seams.runAppointmentDialog) {
        char owner[kOwnerFieldSize + 1] = {};
        std::memcpy(owner, appointment.owner, kOwnerFieldSize);
        // A new owner must be one the user may give the appointment to as well.
        if (seams.runAppointmentDialog(dialog, owner, &appointment) == IDOK) {
          if (MayOpenBoardAppointment(&appointment)) {
            length = kAppointmentRecordSize;
            UpdateRecord(kAppointmentFile, &appointment, &length, key, 2, Table());
          } else {
            ShowInfoMessage(kAppointmentRefusedText);
          }
        }
      }
      uint32_t unlockLength = 0;
      UnlockRecord(kAppointmentFile, key, &unlockLength, rm::kUnlockAll, Table());
    }
    CloseDataFile(kAppointmentFile, Table());
    Fill(user);
  }
};

}  // namespace

// Keeps the user's record locked from LoadUserStatus until the dialog is over, so nobody else can
// change it meanwhile. UserRecordBuffer holds that record all the time, and SaveUserStatus writes
// from it. A users file that cannot be opened gives -1, the same as Cancel.
int RunUserStatusDialog(HWND parent, const char* userId) {
  int status = 0;
  char remark[sizeof UserRecord::inOutRemark + 1] = {};
  if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Table(), 1) != 0) return -1;
  int read = LoadUserStatus(userId, &status, remark);
  if (read != 0) {
    CloseDataFile(kUsersFile, Table());
    return read;
  }
  // Holds the remark while the calendar is followed. With In and the remark "Lunch", choosing the
  // calendar empties and disables the edit, and choosing Out then brings "Lunch" back.
  std::string kept = remark;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    auto enableRemark = [&](bool on) { EnableWindow(GetDlgItem(dialog, kRemarkEdit), on); };
    if (message == WM_INITDIALOG) {
      SetDlgItemText(dialog, kStatusUserId, userId);
      SendMessage(GetDlgItem(dialog, kRemarkEdit), EM_LIMITTEXT, kMaxRemark);
      SetDlgItemText(dialog, kRemarkEdit, remark);
      const int button = status == kBoardIn ? kStatusIn : status == kBoardOut ? kStatusOut : kFollowCalendar;
      CheckDlgButton(dialog, button, BST_CHECKED);
      enableRemark(button != kFollowCalendar);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kFollowCalendar: {
        std::string typed = GetDlgItemText(dialog, kRemarkEdit);
        // An empty edit leaves kept alone, so choosing the calendar twice does not lose the
        // remark.
        if (!typed.empty()) kept = typed;
        SetDlgItemText(dialog, kRemarkEdit, "");
        enableRemark(false);
        return 1;
      }
      case kStatusIn:
      case kStatusOut:
        // A disabled edit means that the calendar was followed until now. On a change between In
        // and Out it is enabled, and the typed text stays.
        if (!IsWindowEnabled(GetDlgItem(dialog, kRemarkEdit))) SetDlgItemText(dialog, kRemarkEdit, kept.c_str());
        enableRemark(true);
        return 1;
      case IDOK: {
        const int chosen = IsDlgButtonChecked(dialog, kStatusIn)    ? kBoardIn
                           : IsDlgButtonChecked(dialog, kStatusOut) ? kBoardOut
                                                                    : 0;
        SaveUserStatus(userId, chosen, GetDlgItemText(dialog, kRemarkEdit).c_str());
        EndDialog(dialog, IDOK);
        return 1;
      }
      case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
      default: return 0;
    }
  };
  INT_PTR result = DialogBoxParam(nullptr, ResourceId(kStatusDialog), parent, procedure, 0);
  ReleaseUsersFile();
  // UserRecordBuffer still holds the user of the dialog; the logged-in user's record goes back
  // into it before the file is closed.
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
  CloseDataFile(kUsersFile, Table());
  return result == IDOK ? 0 : -1;
}

void RunPegBoardDialog(HWND parent) {
  // The dialog contains the list control, so the control's window class has to exist before the
  // dialog is made.
  if (!RegisterListHostClass()) return;
  Board board;
  auto procedure = [&board](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    // Set on each message because SetUp and Fill need the handle during WM_INITDIALOG, before
    // DialogBoxParam returns.
    board.dialog = dialog;
    if (message == WM_INITDIALOG) {
      board.SetUp();
      board.Fill(CurrentUserId);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kRowList: {
        // 1: another row became current; 10 to 15: a double click in column 0 to 5.
        const int code = HIWORD(wParam);
        // A double click in columns 2 to 5 (codes 12 to 15) opens the appointment when the row has
        // one the user may look at. In columns 0 and 1, or on a row without one, it opens the
        // user's status.
        const PegBoardRow* row = board.Current();
        if (code == 1) board.UpdateAppointmentButton();
        else if (code >= 12 && code <= 15 && row && row->fromAppointment) board.Appointment();
        else if (code >= 10 && code <= 15) board.UserStatus();
        return 1;
      }
      case kStatusButton: board.UserStatus(); return 1;
      case kAppointmentButton: board.Appointment(); return 1;
      case kRefreshButton: {
        const PegBoardRow* row = board.Current();
        // Fill takes a std::string, so the id is copied into a temporary before the row it comes
        // from is freed.
        board.Fill(row ? row->userId : CurrentUserId);
        return 1;
      }
      case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
      default: return 0;
    }
  };
  DialogBoxParam(nullptr, ResourceId(kBoardDialog), parent, procedure, 0);
}
