// Makes a folder with security on and three users (JOE, ANN, BOB besides MASTER),
// a group and an appointment of ANN's that covers the present moment, then shows
// the user groups dialogs and the in/out board as the master user. Until the menu
// commands reach them this is the way to try them by hand.
//
//   crv_groups_board_demo [--shots DIR]
//
// With --shots the dialogs are walked through by themselves and each one is saved
// as a picture into DIR.

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/in_out_board.h"
#include "folders/user_groups.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

namespace {

// Main builds a throwaway folder through MakeFolder, sets the session globals CurrentUserId and
// SecurityOn by hand, loads the group table and then runs two modal dialogs in turn. With --shots
// a Walker exists before the first dialog; its timer fires while a dialog is up and hands each
// newly active modal widget to the next queued action, which saves a picture and sends button
// commands. MakeFolder leaves the users file open for main and returns false when a file cannot be
// opened, the SYSTEM record cannot be read or a user cannot be inserted.
bool MakeFolder(const std::string& folder) {
  SetDataDirectory(folder.c_str());
  FileTable& table = MainFileTable();
  if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0) != 0) return false;
  UserFileRecord record;
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  if (GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kLockWait, &record) != 0) return false;
  record.system.securityWord = 1;
  UpdateRecord(kUsersFile, &record, &length, key, 0, table);
  for (const char* id : {"JOE", "ANN", "BOB"}) {
    InitUserFileRecord(kUserRecordKind, &record);
    CopyTextField(record.user.name, sizeof record.user.name, id);
    if (std::strcmp(id, "JOE") == 0) {
      record.user.inOutStatus = 2;
      CopyTextField(record.user.inOutRemark, sizeof record.user.inOutRemark, "At the trade fair");
    }
    SetUserPassword(&record, "demo");
    // InsertRecord takes length and key by address, so both are set afresh for each user and
    // nothing left by the previous call reaches the next one.
    length = kUserFileRecordSize;
    std::memset(key, 0, sizeof key);
    if (InsertRecord(kUsersFile, &record, &length, key, 0, table) != 0) return false;
  }
  char group[kUserNameSize] = {};
  // The group buffer passed here names the group in the member calls below, so the group has to be
  // added first. MASTER and ANN join it; JOE and BOB stay outside.
  AddGroupRecord(kUsersFile, &record, "Sales people", "Sales", group);
  for (const char* id : {"MASTER", "ANN"}) AddGroupMember(kUsersFile, &record, group, id);

  if (OpenDataFile(kAppointmentFile, 0, "", 0, table, 0) != 0) return false;
  AppointmentRecord appointment;
  InitAppointmentRecord(&appointment);
  CopyTextField(appointment.owner, sizeof appointment.owner, "ANN");
  appointment.startDateValue = GetTodayDate();
  appointment.startTimeValue = {0, 0, 0};
  // With the start at 0:00:00 today, a run at 14:30 falls inside the appointment; only the last
  // minute of the day lies after its end.
  appointment.endTimeValue = {23, 59, 0};
  CopyTextField(appointment.text, sizeof appointment.text, "Quarterly review");
  appointment.timeStatus = 1;  // busy
  length = kAppointmentRecordSize;
  std::memset(key, 0, sizeof key);
  InsertRecord(kAppointmentFile, &appointment, &length, key, 0, table);
  CloseDataFile(kAppointmentFile, table);
  return true;
}

// Runs one action per modal dialog as it comes up.
class Walker {
 public:
  using Action = std::function<void(QWidget*)>;
  explicit Walker(std::deque<Action> actions) : actions_(std::move(actions)) { Poll(); }

 private:
  // Each shot looks once and arms the next, 100 ms apart, until the queue is empty. handled_ keeps
  // one dialog from being served twice in a row; being a QPointer, it turns null when its widget
  // is deleted, so a new dialog at the same address still counts as new.
  void Poll() {
    if (actions_.empty()) return;
    QTimer::singleShot(100, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal != handled_ && modal->isVisible()) {
        handled_ = modal;
        Action action = actions_.front();
        actions_.pop_front();
        // Polling is armed again before the action runs, because a button pressed by the action
        // may open a nested dialog that returns only when closed. The next action must be able to
        // fire during that time.
        Poll();
        action(modal);
        return;
      }
      Poll();
    });
  }
  std::deque<Action> actions_;
  QPointer<QWidget> handled_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::string shots;
  // A --shots without a directory is ignored, and the dialogs then wait for a person.
  if (argc > 2 && std::strcmp(argv[1], "--shots") == 0) shots = argv[2];
  const std::string program = QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString();
  SetProgramFolder(program.c_str());
  if (OpenTextStore() != 0 || OpenErrorFile() != 0) {
    std::fprintf(stderr, "The texts and dialogs of %s could not be read.\n", program.c_str());
    return 1;
  }
  SetDialogResourceModule(GetResourceModule());
  LoadUsersFileSettings();
  QTemporaryDir work;
  const std::string folder = work.path().toStdString();
  if (!MakeFolder(folder)) {
    std::fprintf(stderr, "The demonstration folder could not be made in %s.\n", folder.c_str());
    return 1;
  }
  // No login runs here, so the user id is set directly. It must be in place before LoadGroupTable,
  // which marks the groups this user belongs to.
  std::strcpy(CurrentUserId, "MASTER");
  SecurityOn = 1;
  LoadGroupTable(kCurrentGroupTable, kUsersFile, CurrentUserId);

  std::unique_ptr<Walker> walker;
  if (!shots.empty()) {
    auto save = [shots](QWidget* dialog, const char* name) {
      dialog->grab().save(QString::fromStdString(shots + "/" + name + ".png"));
    };
    auto press = [](QWidget* dialog, int id) { SendCommand(HWND(dialog), id, BN_CLICKED, GetDlgItem(HWND(dialog), id)); };
    // The queue follows the order in which the dialogs come up, not their nesting: members and add
    // are served while the groups action is still between its presses, and status while the board
    // action is.
    walker = std::make_unique<Walker>(std::deque<Walker::Action>{
        [=](QWidget* groups) {
          save(groups, "user-groups");
          press(groups, 10);  // Members
          press(groups, 11);  // Add...
          press(groups, 8);   // Close
        },
        [=](QWidget* members) {
          save(members, "group-members");
          press(members, IDCANCEL);
        },
        [=](QWidget* add) {
          save(add, "add-user-group");
          press(add, IDCANCEL);
        },
        [=](QWidget* board) {
          save(board, "peg-board");
          press(board, 5);  // User Status of the current row
          press(board, IDCANCEL);
        },
        [=](QWidget* status) {
          save(status, "user-status");
          press(status, IDCANCEL);
        },
    });
  }
  RunUserGroupsDialog(HWND(), CurrentUserId);
  RunPegBoardDialog(HWND());
  // The files are closed before work goes out of scope, since QTemporaryDir then deletes the
  // folder with them.
  CloseAllDataFiles();
  return 0;
}
