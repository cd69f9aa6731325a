#include "folders/install_folder_seams.h"

#include "core/fields/field_seams.h"
#include "data/data_seams.h"
#include "data/user_file_record.h"
#include "folders/server_folder_setup.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/window_operations.h"

#include <cstdint>
#include <iterator>
#include <utility>

namespace {

// The owners lookup lists every user and group, as the owner choosers do.
void FillOwnersLookup(HWND combo) { FillUserGroupCombo(combo, 0, true, 1, nullptr, false); }

// The six rights words of the logged-in user's record lie at 994, 998, 1000, 1002,
// 1006 and 1008: these 16-bit slots of the rights array.
constexpr int kRightsWordSlot[] = {0, 2, 3, 4, 6, 7};

unsigned CurrentUserRightsWord(int word) {
  if (word < 0 || word >= static_cast<int>(std::size(kRightsWordSlot))) return 0;
  return static_cast<uint16_t>(UserRecordBuffer.user.rights[kRightsWordSlot[word]]);
}

// The Address Book, Categories, Notes and Documents placements open by bit 0 of
// rights words 0, 1, 3 and 5.
bool MayOpenDataWindow(int placementId) {
  static const std::pair<int, int> words[] = {{kPlacementAddressBook, 0},
                                              {kPlacementUserFields, 1},
                                              {kPlacementNotes, 3},
                                              {kPlacementDocuments, 5}};
  for (const auto& [placement, word] : words)
    if (placement == placementId) return (CurrentUserRightsWord(word) & 0x1) != 0;
  return false;
}

}  // namespace

void InstallFolderSeams() {
  SetUserGroupComboSeam(&FillOwnersLookup);
  FrameworkSeams& framework = GetFrameworkSeams();
  framework.rightsWord = &CurrentUserRightsWord;
  framework.mayOpenDataWindow = &MayOpenDataWindow;
  SetServerPasswordSeam(&AskServerPasswordAgain);
}
