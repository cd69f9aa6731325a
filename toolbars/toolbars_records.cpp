/*
 * Keeps the toolbar records in a map from bar id to owned record, and tracks beside it what has
 * changed. AddInfo fills the map, and SetCustomBarCount supplies the count that limits new bars
 * and drives their naming. AddCustomBar and DeleteBar then move that count, the list of deleted
 * ids and the change flag together. Pointers handed out stay owned by the map and die with their
 * record.
 */
#include "toolbars/toolbars_records.h"

#include "toolbars/crv_tool_bar.h"
#include "toolbars/frame_bars.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kCustomNameText = 34218;
}

// Copies the three status bar fields and leaves the rest of the base record, such as barId, as it
// was.
CStatusBarInfo& CStatusBarInfo::operator=(const CStatusBarInfo& other) {
  visible = other.visible;
  showDate = other.showDate;
  showTime = other.showTime;
  return *this;
}

void CStatusBarInfo::Reset() {
  CToolbarInfo::Reset();
  showDate = showTime = 0;
}

int CStatusBarInfo::Differs(const CToolbarInfo& other) const {
  // A record of another kind has no panes to compare, so the failed cast counts as a difference.
  const auto* status = dynamic_cast<const CStatusBarInfo*>(&other);
  if (!status) return 1;
  return visible != status->visible || showDate != status->showDate || showTime != status->showTime ? 1 : 0;
}

// Takes ownership. A record already stored under the same id is destroyed, which ends the pointers
// Find gave out for it.
void ToolbarRecords::AddInfo(std::unique_ptr<CToolbarInfo> info) {
  if (!info) return;
  const unsigned id = info->barId;
  records_[id] = std::move(info);
}

int ToolbarRecords::CountCustomBars() const {
  return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                        [](const auto& record) { return record.second->custom != 0; }));
}

CToolbarInfo* ToolbarRecords::Find(unsigned barId) const {
  const auto it = records_.find(barId);
  return it == records_.end() ? nullptr : it->second.get();
}

CToolbarInfo* ToolbarRecords::GetChangedInfo(unsigned barId, bool* changed) const {
  CToolbarInfo* info = Find(barId);
  if (changed) *changed = info && info->changed != 0;
  return info;
}

unsigned ToolbarRecords::NewBarId() const {
  for (unsigned id = kFirstCustomBarId; id < kFirstCustomBarId + kMaxCustomBars; ++id)
    if (!Find(id)) return id;
  return 0;
}

std::string ToolbarRecords::NewBarName() const {
  const std::string format = BarText(kCustomNameText, "Custom %d");
  auto name = [&format](int n) {
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), n);
    return std::string(text);
  };
  if (customCount_ <= 0) return name(1);
  // With a count of 2 and records named "Custom 1" and "Custom 3", the loop returns "Custom 2";
  // with 1 and 2 taken it falls through to 3.
  for (int i = 1; i <= customCount_; ++i) {
    const std::string candidate = name(i);
    const bool taken = std::any_of(records_.begin(), records_.end(),
                                   [&candidate](const auto& record) { return record.second->name == candidate; });
    if (!taken) return candidate;
  }
  return name(customCount_ + 1);
}

CToolbarInfo* ToolbarRecords::AddCustomBar() {
  if (customCount_ >= kMaxCustomBars) return nullptr;
  const unsigned id = NewBarId();
  if (id == 0) return nullptr;
  // NewBarId may hand out the id of a bar deleted earlier; left in the list, it would report the
  // new bar as deleted.
  deletedIds_.erase(std::remove(deletedIds_.begin(), deletedIds_.end(), id), deletedIds_.end());
  auto info = std::make_unique<CToolbarInfo>();
  info->barId = id;
  info->name = NewBarName();
  info->nameChangeable = 1;
  info->custom = 1;
  info->tooltips = 1;
  info->sizeCode = kSizeLarge;
  info->buttonPixels = CToolbarInfo::GetButtonPixels(kSizeLarge);
  CToolbarInfo* made = info.get();
  records_[id] = std::move(info);
  customChanged_ = true;
  barAdded_ = true;
  ++customCount_;
  return made;
}

bool ToolbarRecords::DeleteBar(unsigned barId) {
  if (!records_.erase(barId)) return false;
  if (!IsDeletedBar(barId)) deletedIds_.push_back(barId);
  customChanged_ = true;
  --customCount_;
  return true;
}

bool ToolbarRecords::IsDeletedBar(unsigned barId) const {
  return std::find(deletedIds_.begin(), deletedIds_.end(), barId) != deletedIds_.end();
}

void ToolbarRecords::MarkChanged(CToolbarInfo& record) {
  record.changed = 1;
  if (record.custom) customChanged_ = true;
}

std::vector<unsigned> ToolbarRecords::Ids() const {
  std::vector<unsigned> ids;
  for (const auto& record : records_) ids.push_back(record.first);
  return ids;
}
