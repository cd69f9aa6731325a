#pragma once
// The Competitors page (2003) of the opportunity record dialog and the
// competitor finder (screen 321). Each competitor is a kind-8 link of the
// opportunity in the link file, with a comment of its own; the page lists them
// with the name, city and state of their Address Book entries. The record
// dialog hands the page its state (the closed flag and what to do once
// something was saved) before the page is first shown.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

inline constexpr int kCompetitorList = 304;
inline constexpr int kCompetitorComment = 306;
inline constexpr int kAddCompetitorButton = 307;
inline constexpr int kRemoveCompetitorButton = 308;
inline constexpr int kCompetitorFinderScreen = 321;
inline constexpr int kFinderNameField = 102;
inline constexpr int kFinderFindButton = 103;
inline constexpr int kFinderResultList = 107;

struct CompetitorRow {
    std::string name;
    std::string city;
    std::string state;
    std::string entryId;
    uint16_t contact = 0;
    int32_t linkId = 0;  // 0 in the finder
};

struct CompetitorPageContext {
    const bool* closed = nullptr;         // the dialog's closed flag
    std::function<void()> markSaved;      // a link was written or deleted
};

// The dialog's context for the pages that follow; nullptr when it ends.
void SetCompetitorPageContext(CompetitorPageContext* context);

void LoadCompetitorPage(HWND page);
void UpdateCompetitorButtons(HWND page);
// Writes the remembered row's comment when it changed; always 1.
int SaveCompetitorComment(HWND page);
void AddCompetitor(HWND page);
void RemoveCompetitor(HWND page);
// The page's commands: true when handled.
bool CompetitorPageCommand(HWND page, int control, int code);
// The rows as the page lists them, in list order.
const std::vector<CompetitorRow>& CompetitorRows();

// Screen 321: nonzero when a competitor was chosen into row.
int FindCompetitor(HWND owner, CompetitorRow* row);
// One pass of the finder: 1 companies, 2 individuals whose names begin with
// name, accessible to the user, never the opportunity's own entry; rows are
// appended.
void SearchCompetitorEntries(int pass, const std::string& name, std::vector<CompetitorRow>* rows);
