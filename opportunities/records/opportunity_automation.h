#pragma once
// The opportunity automation object ("Corvantix.ZIR"): other programs and the
// wizard plug-ins read and maintain the sales-strategy library through it. Every
// member tests the caller's right first and answers a number: 0 success, a
// record-manager status passed on, or one of the refusal codes below. The
// automation layer puts it on the session bus; texts here are Windows-1252.
//
// The library's files share one record buffer each with the setup screens, and
// a file's reading position is the record manager's: a ReadNext goes on from the
// record of that file read last, by whichever object read it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/file_table.h"
#include "platform/ui/window_handle.h"

#include <functional>

inline constexpr int kLibraryNameTaken = -205;
inline constexpr int kLibraryNameMissing = -206;
inline constexpr int kLibraryIdMissing = -207;
inline constexpr int kLibraryReadRefused = -211;
inline constexpr int kLibraryModifyRefused = -212;
inline constexpr int kLibraryAddRefused = -213;
inline constexpr int kLibraryDeleteRefused = -214;
inline constexpr int kOpportunityValueRefused = -300;
inline constexpr int kNoCurrentOpportunity = -301;
inline constexpr int kOpportunityDateInvalid = -302;
inline constexpr int kOpportunityDateOfStrategy = -303;
inline constexpr int kBuiltInFactorCopy = -305;

// The record kinds of the library and their LibraryKind numbers.
enum class LibraryRecordKind : int {
  kStrategy = 0,
  kStep = 11,
  kFactor = 12,
  kRole = 13,
  kActivity = 21,
  kFactorStanding = 22,
  kRoleStanding = 23,
};

// How a kind's numbers travel, in the members' parameter order.
enum class LibraryNumberType { kShort, kLong, kDouble };
const std::vector<LibraryNumberType>& LibraryNumberTypes(LibraryRecordKind kind);
// Whether the kind has a description (standings have none) and a code (activities).
bool LibraryKindHasDescription(LibraryRecordKind kind);
bool LibraryKindHasCode(LibraryRecordKind kind);

// A record as the members pass it: texts (absent: not given) and the kind's
// numbers in parameter order (a negative input number: keep the stored one).
struct LibraryRecordValues {
  int32_t id = 0;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> code;
  std::vector<double> numbers;
};

// The link kinds by their LibraryKind numbers.
enum class LibraryLinkKind : int {
  kStrategyStep = 101,
  kStrategyFactor = 102,
  kStrategyRole = 103,
  kStepActivity = 111,
  kFactorStanding = 112,
  kRoleStanding = 113,
};

class OpportunityAutomation {
 public:
  // Copies the logged-in user's rights.
  OpportunityAutomation();
  ~OpportunityAutomation();
  OpportunityAutomation(const OpportunityAutomation&) = delete;
  OpportunityAutomation& operator=(const OpportunityAutomation&) = delete;

  // 1: copies the rights again and opens the library's files; with any right to
  // change it the library lock is taken (a second user with such rights waits in
  // the record layer's wait and gets 0 when it is cancelled). 1 open, 0 not.
  int OpenStratLibFiles();
  // 2: lets go of the library lock and of every lock this object took, and
  // closes the files. 0.
  int CloseStratLibFiles();

  int ReadFirst(LibraryRecordKind kind, bool lock, LibraryRecordValues* out);
  int ReadNext(LibraryRecordKind kind, bool lock, LibraryRecordValues* out);
  int Read(LibraryRecordKind kind, int32_t id, LibraryRecordValues* out);
  int Add(LibraryRecordKind kind, const LibraryRecordValues& values, int32_t* newId);
  // id 0: the record read last.
  int Modify(LibraryRecordKind kind, int32_t id, const LibraryRecordValues& values);
  int Delete(LibraryRecordKind kind, int32_t id);
  // *id: the source in, the copy out.
  int Duplicate(LibraryRecordKind kind, int32_t* id, const std::optional<std::string>& name);
  // 1 in use, 0 not; -211 and -207 as 16-bit codes.
  int16_t IsInUse(LibraryRecordKind kind, int32_t id);
  // The id of the record of the kind with that name (letter case ignored), 0 none.
  int32_t NameNotUnique(LibraryRecordKind kind, const std::string& name);
  // 89: releases every lock the program holds in the kind's file (a link kind's
  // too), the setup screens' and other objects' among them; any other number
  // does nothing. 0 or the record manager's status.
  int Unlock(int libraryKind);

  // The links. ReadFirst and ReadNext walk the container's links when *first is
  // given, else the links of the contained record *second; the other id comes
  // back. Add and Modify keep the positions of steps and activities without gaps
  // or doubles; adding or taking out a step or an activity carries its counts
  // and sums into its step and strategies. The walks that carry totals leave the
  // files' reading positions where the client had them.
  int LinkReadFirst(LibraryLinkKind kind, bool lock, int32_t* first, int32_t* second, int16_t* order);
  int LinkReadNext(LibraryLinkKind kind, bool lock, int32_t* first, int32_t* second, int16_t* order);
  int LinkRead(LibraryLinkKind kind, int32_t first, int32_t second, int16_t* order);
  int LinkAdd(LibraryLinkKind kind, int32_t first, int32_t second, int16_t order);
  int LinkModify(LibraryLinkKind kind, int32_t first, int32_t second, int16_t order);
  int LinkDelete(LibraryLinkKind kind, int32_t first, int32_t second);

  // The opportunity current in the Opportunities window, its fields by name
  // (case counts): the value as text; a change under the record dialog's rules;
  // the competitor it was lost to; its row of the window shown anew.
  int GetOpportunityFieldValue(const std::string& name, std::string* value);
  int SetOpportunityFieldValue(const std::string& name, const std::string& value);
  int SetOppCompLostTo(const std::string& entryId, int16_t contact);
  void UpdateOpportunityWindow();

  unsigned SetupRights() const { return setupRights_; }

 private:
  void CopyRights();
  int LockTaken(DataFileNumber file);
  int Walk(LibraryRecordKind kind, bool first, bool lock, LibraryRecordValues* out);
  int LinkWalk(LibraryLinkKind kind, bool firstRead, bool lock, int32_t* first, int32_t* second, int16_t* order);
  // The totals are rewritten only for a caller who may read and change the
  // library; otherwise they stay as they were.
  bool MayCarryTotals() const;
  // Adds (sign 1) or takes out (-1) a step's totals in a strategy, an activity's
  // in a step and the step's strategies. A walk that fails leaves the totals as
  // far as it got: the member that started it answers for its own change alone.
  void CarryStep(int32_t strategy, int32_t step, int sign);
  void CarryActivity(int32_t step, int32_t activity, int sign);
  // Adds the differences to every strategy holding the step; to every step
  // holding the activity and their strategies.
  void CarryStepChange(int32_t step, int64_t activityTime, int64_t duration, double cost);
  void CarryActivityChange(int32_t activity, int64_t duration, double cost);
  void Renumber(LibraryLinkKind kind, int32_t container, int32_t moved, int from, int to);
  // What a record's delete removes besides the record (its copy before the delete).
  int DeleteCascade(LibraryRecordKind kind, int32_t id, const void* deleted);

  unsigned setupRights_ = 0;
  bool opportunityModify_ = false;
  bool libraryLocked_ = false;
  int opened_ = 0;  // opens of the library not yet closed
  // The records this object locked: file and position.
  std::vector<std::pair<DataFileNumber, uint32_t>> locks_;
};

// The Opportunities window's list the opportunity members work on: the open
// window's unless a test gives its own (null: the window's again).
void SetOpportunityListSource(std::function<HWND()> source);

// The file of a LibraryKind number (records and links); -1 for any other.
DataFileNumber LibraryKindFile(int libraryKind);
