#pragma once
// The records the Toolbars dialog edits: one per bar, the status bar's with its
// date and time panes, and the adding and deleting of custom bars, which exist
// only as records until the frame makes or removes the real bars after OK.

#include "toolbars/toolbar_info.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The status bar's record: only visible, show date and show time are its own.
class CStatusBarInfo : public CToolbarInfo {
 public:
  CStatusBarInfo() { CStatusBarInfo::Reset(); }
  CStatusBarInfo(const CStatusBarInfo&) = default;
  CStatusBarInfo& operator=(const CStatusBarInfo& other);
  void Reset() override;
  int Differs(const CToolbarInfo& other) const override;

  int32_t showDate = 0;
  int32_t showTime = 0;
};

class ToolbarRecords {
 public:
  void AddInfo(std::unique_ptr<CToolbarInfo> info);
  void SetCustomBarCount(int count) { customCount_ = count; }
  int CustomBarCount() const { return customCount_; }
  // Records marked custom.
  int CountCustomBars() const;

  CToolbarInfo* Find(unsigned barId) const;
  // The record of a bar and whether the dialog changed it.
  CToolbarInfo* GetChangedInfo(unsigned barId, bool* changed) const;

  // The first custom bar id from 320 to 349 with no record; 0 when all are taken.
  unsigned NewBarId() const;
  // "Custom %d" with the smallest number not taken by a record's name.
  std::string NewBarName() const;
  // A new custom bar's record; null at 30 custom bars (the dialog says so).
  CToolbarInfo* AddCustomBar();
  // Removes a record; its id is reported as deleted until Add takes it again.
  bool DeleteBar(unsigned barId);
  // A record the user edited: the frame applies it after OK.
  void MarkChanged(CToolbarInfo& record);
  // Every record's bar id, ascending.
  std::vector<unsigned> Ids() const;

  bool IsCustomChanged() const { return customChanged_; }
  bool WasBarAdded() const { return barAdded_; }
  bool HasDeletedBars() const { return !deletedIds_.empty(); }
  bool IsDeletedBar(unsigned barId) const;

 private:
  std::map<unsigned, std::unique_ptr<CToolbarInfo>> records_;
  int customCount_ = 0;
  bool customChanged_ = false;
  bool barAdded_ = false;
  std::vector<unsigned> deletedIds_;
};
