/*
 * Gives typed wrappers over the numbered members of the application and current-record objects.
 * The wrappers pack their parameters into a QVariantList in the order of the member table; Call
 * sends them to Invoke, keeps the exception and hands back the value, which a getter turns into
 * its own type. The object has to outlive its use through the driver. A member's exception is
 * stored and not thrown, so read LastException before the next call replaces it.
 */
#pragma once
// The program's own code calls its automation objects as an outside client does,
// by dispatch id through the in-process dispatch, and so gets the command layer's
// checks and field resolution without reaching into it. A driver wraps an object
// its caller made (MakeProgramAutomationObject) and never owns it. Optional
// arguments are QVariants the caller supplies; an invalid one is missing.

#include "integration/automation_object.h"

class AutomationDriver {
 public:
  // Without an object Call returns an invalid QVariant, so the getters give empty text, false or
  // 0.
  explicit AutomationDriver(AutomationObject* object = nullptr) : object_(object) {}
  void Attach(AutomationObject* object) { object_ = object; }
  AutomationObject* Object() const { return object_; }
  // The member of that id; an exception of the member is left in LastException.
  QVariant Call(int id, const QVariantList& arguments = {});
  // Belongs to the latest Call, which clears it first. A getter's 0 or empty text may also come
  // from a member that raised, and this tells the two apart.
  const AutomationException& LastException() const { return exception_; }

 protected:
  AutomationObject* object_;
  AutomationException exception_;
};

class ApplicationDriver : public AutomationDriver {
 public:
  using AutomationDriver::AutomationDriver;
  // The ids in this class are those of kApplicationMembers; a number changed on one side alone
  // would run another member.
  QString GetActiveWindow() { return Call(1).toString(); }
  QString GetCurrentDBPath() { return Call(2).toString(); }
  QString GetCurrentUser() { return Call(3).toString(); }
  bool GetBusyIndicator() { return Call(4).toBool(); }
  bool GetSecurityStatus() { return Call(5).toBool(); }
  QString GetDatabaseList() { return Call(6).toString(); }
  QString GetVisibilityState() { return Call(7).toString(); }
  void SetVisibilityState(const QString& state) { Call(8, {state}); }
  void OpenDatabase(const QString& mode, const QVariant& name, const QVariant& path, const QVariant& user,
                    const QVariant& password) {
    Call(9, {mode, name, path, user, password});
  }
  // The options continue at position 4, where the table wants optional 16-bit numbers. Each must
  // hold a short: QVariant(1) holds an int and is a type mismatch.
  void AddNewCategory(const QString& kind, const QString& p2, const QString& p3, const QVariantList& options = {}) {
    Call(10, QVariantList{kind, p2, p3} + options);
  }
  void MakeMarkedListActive() { Call(11); }
  void ActivateWindow(const QString& window) { Call(12, {window}); }
  void CreateListToFile(const QString& list, const QString& file) { Call(13, {list, file}); }
  // The options begin at position 2: two texts, then two shorts.
  void CatalogList(const QString& operation, const QVariantList& options = {}) {
    Call(14, QVariantList{operation} + options);
  }
  void ListOfCategories(const QString& kind, const QVariant& p2, const QVariant& p3) { Call(15, {kind, p2, p3}); }
  void SetAlarm(const QString& onOff) { Call(16, {onOff}); }
  void SetCloseAlert(short kind, const QVariant& text = {}) { Call(17, {QVariant::fromValue(kind), text}); }
  // A given p2 must hold a short; left invalid, it becomes 1.
  void RunMacro(const QString& name, const QVariant& p2 = {}) { Call(18, {name, p2}); }
  void StartEditor() { Call(19); }
  void ShowBuildListDlg(bool show) { Call(20, {show}); }
  // The caller owns the result and must keep it alive while a CurrentRecordDriver points at it.
  // Null when no object is attached.
  std::unique_ptr<AutomationObject> GetCurrentRecordObject();
  void CloseDatabase() { Call(22); }
  void CrvYield() { Call(23); }
  // This is a Call too and clears LastException, so read that first.
  int32_t GetLastError() { return Call(26).toInt(); }
};

class CurrentRecordDriver : public AutomationDriver {
 public:
  using AutomationDriver::AutomationDriver;
  std::unique_ptr<AutomationObject> GetApplicationObject();
  int32_t GetListCount() { return Call(2).toInt(); }
  void SetFieldValue(const QString& field, const QString& value) { Call(3, {field, value}); }
  // The table takes privateFlag as kOptAnyShort: it counts only when it holds a short, and a bool
  // or an int becomes 0 without an exception.
  void AddNote(const QString& text, const QVariant& privateFlag = {}, const QVariant& owner = {}) {
    Call(4, {text, privateFlag, owner});
  }
  // Members 5 to 8 and 16 take the text alone: the object applies its defaults.
  void AddMailMergeNote(const QString& text) { Call(5, {text}); }
  void AddPhoneCallNote(const QString& text) { Call(6, {text}); }
  void AddTimedNote(const QString& text) { Call(7, {text}); }
  void AddCrvMergeNote(const QString& text) { Call(8, {text}); }
  QString GetFieldValue(const QString& field) { return Call(9, {field}).toString(); }
  bool IsRecordMarked() { return Call(10).toBool(); }
  void Dial(const QString& what, const QVariant& p2 = {}) { Call(11, {what, p2}); }
  void ExecuteUpdate(bool apply) { Call(12, {apply}); }
  void InitAndCreateRecord(const QString& kind, const QString& name, const QVariant& p3 = {},
                           const QVariant& p4 = {}) {
    Call(13, {kind, name, p3, p4});
  }
  // The options begin at position 5: four shorts, a text, then a short.
  void AddAppointment(const QString& date, const QString& start, const QString& end, const QString& text,
                      const QVariantList& options = {}) {
    Call(14, QVariantList{date, start, end, text} + options);
  }
  // The options begin at position 4: four shorts, a text, then a short.
  void AddHotListTask(const QString& date, const QString& time, const QString& text,
                      const QVariantList& options = {}) {
    Call(15, QVariantList{date, time, text} + options);
  }
  void AddNoteFromClipboard(const QString& kind) { Call(16, {kind}); }
  // Seven of the optional arguments from the caller; the eighth is always 0.
  void AddOLEDocument(const QString& source, const QVariant& file, const QVariant& description,
                      const QVariant& privateFlag, const QVariant& option5, const QVariant& option6,
                      const QVariant& option7, const QVariant& owner) {
    // Positions 4 to 8 are loose shorts in the table, so the caller's flags may also be an int or
    // a bool as long as the number fits 16 bits.
    Call(17, {source, file, description, privateFlag, option5, option6, option7,
              QVariant::fromValue(static_cast<short>(0)), owner});
  }
  void ListAll(const QString& list) { Call(18, {list}); }
  void MarkRecord(const QString& how) { Call(19, {how}); }
  void RefreshWindows(bool refresh) { Call(20, {refresh}); }
  void ScrollList(const QString& move) { Call(21, {move}); }
  void SetCategoryDelimiter(const QString& separator) { Call(22, {separator}); }
  void SetListColumns(const QString& columns) { Call(23, {columns}); }
  void SetUpdateMode(const QString& mode) { Call(24, {mode}); }
  void SortOnColumn(short column) { Call(25, {QVariant::fromValue(column)}); }
  void StartDocument() { Call(26); }
  // The options follow the table from position 2: four texts, five shorts, a text, four shorts and
  // a last text.
  void Transfer(const QString& window, const QVariantList& options = {}) { Call(27, QVariantList{window} + options); }
  void UndoSearch() { Call(28); }
  // The flags must hold shorts; left out, they become 0 and 2.
  void SearchByClientID(const QString& id, const QVariantList& flags = {}) { Call(29, QVariantList{id} + flags); }
  void SearchByLastName(const QString& name, const QVariantList& flags = {}) { Call(30, QVariantList{name} + flags); }
  void SearchByFirstName(const QString& name, const QVariantList& flags = {}) { Call(31, QVariantList{name} + flags); }
  void SearchByPosition(const QString& name, const QVariantList& flags = {}) { Call(32, QVariantList{name} + flags); }
  // The keyword goes out as the first value of the search, where the searches by name get theirs
  // from the table.
  void SearchByCompany(const QString& keyword, const QString& value, const QVariantList& flags = {}) {
    Call(33, QVariantList{keyword, value} + flags);
  }
  void SearchByAddress(const QString& keyword, const QString& value, const QVariantList& flags = {}) {
    Call(34, QVariantList{keyword, value} + flags);
  }
  // Phones 1 to 4 pick their own keyword; another number searches Phone1.
  void SearchByPhone(short phone, const QString& value, const QVariantList& flags = {}) {
    Call(35, QVariantList{QVariant::fromValue(phone), value} + flags);
  }
  void SearchByLastChangeDate(const QString& from, const QString& to, const QVariantList& flags = {}) {
    Call(36, QVariantList{from, to} + flags);
  }
  // The rest begins at position 3: a text, then five shorts.
  void SearchByCategories(const QString& p1, const QString& p2, const QVariantList& rest = {}) {
    Call(37, QVariantList{p1, p2} + rest);
  }
  // The rest begins at position 2: two texts, then five shorts.
  void SearchByNotes(const QString& p1, const QVariantList& rest = {}) { Call(38, QVariantList{p1} + rest); }
  void CrvYield() { Call(39); }
};
