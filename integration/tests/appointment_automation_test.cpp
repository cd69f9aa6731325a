// Appointments through the automation objects: over the private bus on the open
// folder, and in process on other folders the folder directory knows. None of
// their writes reaches the outside calendar hook.

#include "calendar/appointment_file.h"
#include "core/main_frame_seams.h"
#include "data/data_seams.h"
#include "data/file_table.h"
#include "folders/folder_directory.h"
#include "folders/tests/folders_fixture.h"
#include "integration/automation_bus.h"
#include "integration/tests/entry_folder_fixture.h"
#include "integration/tests/private_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWidget>

#include <cstring>
#include <memory>

namespace {

// SetUp puts the count back to 0, so a test sees only the hook calls made since its own start.
int g_hookCalls = 0;
void CountHook(CalendarHookEvent, int32_t, int32_t) { ++g_hookCalls; }

constexpr const char* kAppointmentInterface = "org.corvantix.Automation.AppointmentData";

// Runs the automation server and a client as two connections to a private bus within one process,
// with the folder marked as open. A test begins with appointments_ naming an appointment object
// whose file is not open yet, so it has to call OpenFile before it can read or write through that
// object.
class AppointmentBusTest : public integration_test::EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    wasOpen_ = FolderIsOpen;
    FolderIsOpen = 1;
    g_hookCalls = 0;
    SetCalendarHookSeam(CountHook);
    ASSERT_TRUE(bus_.Start()) << "dbus-daemon did not start";
    frame_ = std::make_unique<QWidget>();
    QWidget* frame = frame_.get();
    // The source keeps a plain pointer to the widget that frame_ owns. TearDown therefore clears
    // the source before it destroys the widget.
    SetMainFrameWindowSource([frame] { return HWND(frame); });
    server_ = std::make_unique<AutomationBus>(bus_.Connect("server"), AutomationStart::kAutomation);
    ASSERT_TRUE(server_->Start());
    client_ = std::make_unique<QDBusConnection>(bus_.Connect("client"));
    // The appointment object is reached in three calls, each made on the path the one before
    // returned: application, direct data access, appointments. The empty optional list names no
    // folder, which selects the open one.
    const QString app = Path(Call(kAutomationPath, kAutomationInterface, "CreateObject", {QString("Corvantix.Application")}));
    const QString direct =
        Path(Call(app, "org.corvantix.Automation.Application", "GetDirectDataAccessObject", {Optional({})}));
    ASSERT_NE(direct, "/");
    appointments_ = Path(Call(direct, "org.corvantix.Automation.DirectDataAccess", "GetAppointmentObject", {}));
    ASSERT_NE(appointments_, "/");
  }
  void TearDown() override {
    // The server goes first, while the main window, the hook and the folder state it may use are
    // still in place. The saved FolderIsOpen is put back before the base class clears up.
    server_.reset();
    SetMainFrameWindowSource(nullptr);
    frame_.reset();
    SetCalendarHookSeam(nullptr);
    FolderIsOpen = wasOpen_;
    EntryFolderTest::TearDown();
  }

  QDBusMessage Call(const QString& path, const QString& interface, const QString& member,
                    const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kAutomationServiceName, path, interface, member);
    call.setArguments(arguments);
    // The server answers from this same process, so the wait has to keep events running. A plain
    // blocking call could hold up the very reply it waits for until the 20 seconds are over.
    return client_->call(call, QDBus::BlockWithGui, 20000);
  }
  QDBusMessage Appointment(const char* member, const QList<QVariant>& arguments = {}) {
    return Call(appointments_, kAppointmentInterface, member, arguments);
  }
  static QString Path(const QDBusMessage& reply) {
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  }
  static QVariant Optional(const QVariantList& values) { return OptionalArguments(values); }
  static QVariant Short(int n) { return QVariant::fromValue(static_cast<short>(n)); }
  // Adds through the object; the new id, {0, 0} when refused.
  std::pair<int, int> Add(const char* start, const char* end, const char* text, const QVariantList& options = {}) {
    const QDBusMessage reply = Appointment("AddAppointment", {QString(start), QString(end), QString(text), Optional(options)});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // A refusal is an ordinary reply whose first value is false, not a bus error. The two halves
    // of the new id follow at positions 1 and 2.
    if (!reply.arguments().value(0).toBool()) return {0, 0};
    return {reply.arguments().value(1).toInt(), reply.arguments().value(2).toInt()};
  }
  QList<QVariant> Get(std::pair<int, int> id) {
    const QDBusMessage reply = Appointment("GetAppointment", {id.first, id.second});
    // The eleven outputs have the same types whether or not the appointment was found, so a test
    // has to look at value 0 before it trusts the others.
    EXPECT_EQ(reply.signature(), "bsssnnsnsns");
    return reply.arguments();
  }

  // Members are destroyed in reverse order, so the bus declared first outlives the server and
  // client connections made on it.
  PrivateBus bus_;
  std::unique_ptr<QWidget> frame_;
  std::unique_ptr<AutomationBus> server_;
  std::unique_ptr<QDBusConnection> client_;
  QString appointments_;
  int wasOpen_ = 0;
};

// Covers both closed states, before the first OpenFile and after CloseFile. Adding is refused in
// each of them with a false reply and no id.
TEST_F(AppointmentBusTest, NothingIsWrittenBeforeOpenFile) {
  EXPECT_EQ(Add("2027-01-05T09:00:00", "2027-01-05T10:00:00", "Review"), std::make_pair(0, 0));
  EXPECT_FALSE(Get({1, 1}).value(0).toBool());
  ASSERT_TRUE(Appointment("OpenFile").arguments().value(0).toBool());
  EXPECT_TRUE(Appointment("CloseFile").arguments().value(0).toBool());
  EXPECT_EQ(Add("2027-01-05T09:00:00", "2027-01-05T10:00:00", "Review"), std::make_pair(0, 0)) << "closed again";
}

TEST_F(AppointmentBusTest, TimesStayWithinTheStartDayAndNeverEndBeforeTheStart) {
  ASSERT_TRUE(Appointment("OpenFile").arguments().value(0).toBool());
  // An end on another day keeps its clock time but moves to the start day: the 7th at 11:15
  // becomes the 5th at 11:15. An end before the start is raised to the start: 08:00 becomes 09:00.
  struct Case {
    const char* start;
    const char* end;
    const char* storedEnd;
  } cases[] = {
      {"2027-01-05T09:00:00", "2027-01-05T10:30:00", "2027-01-05T10:30:00"},
      {"2027-01-05T09:00:00", "2027-01-05T08:00:00", "2027-01-05T09:00:00"},  // before the start
      {"2027-01-05T09:00:00", "2027-01-07T11:15:00", "2027-01-05T11:15:00"},  // another day
  };
  for (const Case& c : cases) {
    // The second to sixth options are expected back at positions 5 to 9 of GetAppointment, with
    // "ABCD" shortened to "ABC" on the way. The first has no such counterpart: value 4 tells
    // whether the appointment is linked, and 1 means that it is not.
    const auto id = Add(c.start, c.end, "Review", {Short(0), Short(1), QString("2027-01-05T08:45:00"), Short(3),
                                                    QString("ABCD"), Short(1)});
    // The two halves are joined with a bitwise or, so only the refused id {0, 0} fails; an id with
    // one half zero still passes.
    ASSERT_NE(id.first | id.second, 0) << c.end;
    const QList<QVariant> got = Get(id);
    ASSERT_TRUE(got.value(0).toBool());
    EXPECT_EQ(got.value(1).toString(), c.start);
    EXPECT_EQ(got.value(2).toString(), c.storedEnd) << c.end;
    EXPECT_EQ(got.value(3).toString(), "Review");
    EXPECT_EQ(got.value(4).toInt(), 1) << "not linked";
    EXPECT_EQ(got.value(5).toInt(), 1);
    EXPECT_EQ(got.value(6).toString(), "2027-01-05T08:45:00");
    EXPECT_EQ(got.value(7).toInt(), 3);
    EXPECT_EQ(got.value(8).toString(), "ABC") << "cut to three";
    EXPECT_EQ(got.value(9).toInt(), 1);
  }
  EXPECT_EQ(g_hookCalls, 0) << "the object's writes are not reported to the hook";
}

// Follows one linked appointment through a refused change, an accepted change and a deletion, then
// tries the same calls on another user's appointment. The records are put in directly through the
// calendar's data functions, so the object meets data it did not write itself.
TEST_F(AppointmentBusTest, ModifyKeepsTheLinkAndAMismatchTouchesNothing) {
  // An appointment of ACME saved as the calendar saves it reaches the hook.
  AppointmentRecord linked{};
  InitAppointmentRecord(&linked);
  linked.startDateValue = CalendarDate{2027, 1, 5};
  linked.startTimeValue = ClockTime{14, 0, 0};
  linked.endDateValue = CalendarDate{2027, 1, 5};
  linked.endTimeValue = ClockTime{15, 0, 0};
  CopyTextField(linked.entry.IDentification, sizeof linked.entry.IDentification, "ACME");
  CopyTextField(linked.text, sizeof linked.text, "Visit");
  // The test opens the file for its own direct access, apart from the object's OpenFile. The guard
  // below closes it again even when a failed assertion leaves the test early.
  ASSERT_EQ(OpenDataFile(kAppointmentFile, 0, "", 0, Main(), 0), 0);
  struct Closer {
    ~Closer() { CloseDataFile(kAppointmentFile, MainFileTable()); }
  } closer;
  ASSERT_EQ(InsertAppointment(&linked), 0);
  // This shows that the counting hook is in place. Without it, the unchanged count at the end of
  // the object's calls would prove nothing.
  EXPECT_EQ(g_hookCalls, 1);
  RecordId id{};
  // The record begins with its id, so copying the first bytes gives the id the insert assigned.
  std::memcpy(&id, &linked, sizeof id);

  ASSERT_TRUE(Appointment("OpenFile").arguments().value(0).toBool());
  EXPECT_EQ(Get({id.databaseNumber, id.sequenceNumber}).value(4).toInt(), 0) << "linked";

  // The two id halves, start, end and text are parameters 1 to 5, so the fourth option is
  // parameter 9. It holds the text "7" where a number is expected, and the call has to fail as a
  // whole, although the parameters before it are good.
  const QDBusMessage p9 =
      Appointment("ModifyAppointment", {id.databaseNumber, id.sequenceNumber, QString("2027-01-05T16:00:00"),
                                        QString("2027-01-05T17:00:00"), QString("Moved"),
                                        Optional({Short(0), Short(0), QString("2027-01-05T15:00:00"), QString("7")})});
  EXPECT_EQ(p9.errorName().toStdString(), kTypeMismatchError);
  EXPECT_TRUE(p9.errorMessage().endsWith("parameter 9.")) << p9.errorMessage().toStdString();
  EXPECT_EQ(Get({id.databaseNumber, id.sequenceNumber}).value(3).toString(), "Visit") << "untouched";
  // No lock was left behind: the calendar can lock the record at once.
  {
    AppointmentRecord probe{};
    char key[kAppointmentKeySize] = {};
    std::memcpy(key, &id, sizeof id);
    uint32_t length = kAppointmentRecordSize;
    // Key 3 finds a record by its id, which is copied to the front of the zeroed key. With
    // kLockNoWait a lock still held elsewhere would show as an error at once instead of a wait.
    // The lock taken here is released again so that the next change can go through.
    EXPECT_EQ(GetRecord(rm::kGetEqual, kAppointmentFile, &probe, &length, key, 3, kLockNoWait, Main()), 0);
    UnlockAppointments();
  }

  // The options are left out altogether this time, and the link has to survive that.
  const QDBusMessage moved =
      Appointment("ModifyAppointment", {id.databaseNumber, id.sequenceNumber, QString("2027-01-05T16:00:00"),
                                        QString("2027-01-05T17:00:00"), QString("Moved")});
  ASSERT_TRUE(moved.arguments().value(0).toBool());
  const QList<QVariant> got = Get({id.databaseNumber, id.sequenceNumber});
  EXPECT_EQ(got.value(1).toString(), "2027-01-05T16:00:00");
  EXPECT_EQ(got.value(3).toString(), "Moved");
  EXPECT_EQ(got.value(4).toInt(), 0) << "still linked to ACME";
  EXPECT_TRUE(Appointment("DeleteAppointment", {id.databaseNumber, id.sequenceNumber}).arguments().value(0).toBool());
  EXPECT_FALSE(Get({id.databaseNumber, id.sequenceNumber}).value(0).toBool());
  // The count is still the 1 from the direct insert. It is checked before the next direct insert,
  // which takes the same path to the hook.
  EXPECT_EQ(g_hookCalls, 1) << "modify and delete through the object stay quiet";

  // A calendar the logged-in user may not work on is neither read, changed nor deleted.
  AppointmentRecord foreign{};
  // The owner is set to a user other than the one logged in. The insert goes past the automation
  // object, whose access check is what the three calls below test.
  InitAppointmentRecord(&foreign);
  foreign.startDateValue = CalendarDate{2027, 1, 6};
  foreign.endDateValue = CalendarDate{2027, 1, 6};
  CopyTextField(foreign.owner, sizeof foreign.owner, "STRANGER");
  CopyTextField(foreign.text, sizeof foreign.text, "Private");
  ASSERT_EQ(InsertAppointment(&foreign), 0);
  RecordId other{};
  std::memcpy(&other, &foreign, sizeof other);
  EXPECT_FALSE(Get({other.databaseNumber, other.sequenceNumber}).value(0).toBool());
  EXPECT_FALSE(Appointment("ModifyAppointment", {other.databaseNumber, other.sequenceNumber, QString("2027-01-06T09:00:00"),
                                                 QString("2027-01-06T10:00:00"), QString("Mine now")})
                   .arguments()
                   .value(0)
                   .toBool());
  EXPECT_FALSE(
      Appointment("DeleteAppointment", {other.databaseNumber, other.sequenceNumber}).arguments().value(0).toBool());
  char key[kAppointmentKeySize] = {};
  std::memcpy(key, &other, sizeof other);
  uint32_t length = kAppointmentRecordSize;
  // The record is read back over the local copy, so the text compared next comes from the file.
  // The result has to be checked too, because after a failed read the old local text would still
  // match.
  EXPECT_EQ(GetRecord(rm::kGetEqual, kAppointmentFile, &foreign, &length, key, 3, kNoLock, Main()), 0) << "still there";
  EXPECT_STREQ(foreign.text, "Private");
}

// Other folders, in process: one the folder directory knows with security off is
// read and written; a secured one, or one the directory does not know, gives no
// object.
class AppointmentFoldersTest : public folders_test::FoldersTest {
 protected:
  // Works without a bus, on the objects themselves. The returned object is moved out of the reply
  // and outlives the application object, which is destroyed on return. A refused folder gives
  // null.
  std::unique_ptr<AutomationObject> Direct(const std::string& folder) {
    auto app = MakeProgramAutomationObject(AutomationClass::kApplication);
    return std::move(app->Invoke("GetDirectDataAccessObject", {QString::fromStdString(folder)}).object);
  }
};

// Each refused folder fails for one reason only: "secure" is in the directory but has security on,
// while "stranger" has security off but was never entered.
TEST_F(AppointmentFoldersTest, AnotherFolderMustBeKnownAndUnsecured) {
  const std::string open = Folder("plain");
  const std::string secure = Folder("secure");
  const std::string stranger = Folder("stranger");
  MakeUsersFile(open, 0, {});
  MakeUsersFile(secure, 1, {});
  MakeUsersFile(stranger, 0, {});
  // The directory's location is set before the two folders are entered in it.
  SaveFolderDirectoryLocation(programFolder_.c_str());
  ASSERT_FALSE(EnterFolderInDirectory(open.c_str(), "").empty());
  ASSERT_FALSE(EnterFolderInDirectory(secure.c_str(), "").empty());

  EXPECT_EQ(Direct(secure), nullptr) << "security on";
  EXPECT_EQ(Direct(stranger), nullptr) << "not in the folder directory";
  EXPECT_EQ(Direct(open + "/missing"), nullptr);
  // The path is spelled differently from the one entered, with "/." at its end, and must still be
  // recognised as the same folder.
  auto direct = Direct(open + "/.");
  ASSERT_NE(direct, nullptr) << "taken by its canonical path";
  auto appointments = std::move(direct->Invoke("GetAppointmentObject", {}).object);
  ASSERT_NE(appointments, nullptr);
  ASSERT_TRUE(appointments->Invoke("OpenFile", {}).value.toBool());
  const AutomationReply added = appointments->Invoke(
      "AddAppointment", {QString("2027-02-01T09:00:00"), QString("2027-02-01T09:30:00"), QString("Elsewhere")});
  ASSERT_TRUE(added.value.toBool());
  // In process the success flag is kept in value and the outputs in values, so positions are one
  // lower than on the bus. The id is at 0 and 1 here, and the text, value 3 in a bus reply, is at
  // 2.
  ASSERT_EQ(added.values.size(), 2);
  const AutomationReply got = appointments->Invoke("GetAppointment", {added.values[0], added.values[1]});
  ASSERT_TRUE(got.value.toBool());
  EXPECT_EQ(got.values.value(2).toString(), "Elsewhere");
  // The file is closed and the object released before the folder is looked at. The calendar file
  // found there shows that the write went to the folder asked for.
  appointments->Invoke("CloseFile", {});
  appointments.reset();
  EXPECT_TRUE(QFileInfo(QDir(QString::fromStdString(open)).filePath(GetFixedFileName(kAppointmentFile))).exists())
      << "written into that folder's calendar file";
}

}  // namespace
