#pragma once
// The program's help: a window of its own that shows the help topics, in place of
// an outside help viewer. The topics are texts of the resource module, one per
// help context (the data windows' contexts 53001 to 53016), and four pages of the
// help as a whole: its contents, its keyword search, the help on help and the
// finder. A context without a topic shows that no topic is written for it.
//
// One help window at a time: a request replaces what it shows and brings it to
// the front; it closes with the main frame.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <string>

// The requests of the help commands.
enum class HelpRequest { kContents, kKeywordSearch, kHelpOnHelp, kFinder, kContext };

// The topics of the help as a whole, resource-module texts beside the contexts.
inline constexpr std::uint32_t kHelpContentsTopic = 53100;
inline constexpr std::uint32_t kHelpKeywordTopic = 53101;
inline constexpr std::uint32_t kHelpOnHelpTopic = 53102;
inline constexpr std::uint32_t kHelpFinderTopic = 53103;
inline constexpr std::uint32_t kHelpMissingTopic = 53104;   // "%u": the context without a topic
inline constexpr std::uint32_t kHelpWindowTitle = 53105;

// The topic number a request shows (the context itself for kContext).
std::uint32_t HelpTopicOf(HelpRequest request, std::uint32_t context);
// The topic's text in Windows-1252 (first line its heading); the missing-topic
// text for a context that has none.
std::string HelpTopicText(std::uint32_t topic);

// Shows the topic in the help window owned by owner; 1 when shown.
int ShowHelp(HWND owner, HelpRequest request, std::uint32_t context = 0);
// The topic the help window shows; 0 when it is not open.
std::uint32_t ShownHelpTopic();
// Closes the help window (the main frame's destruction).
void CloseHelp();
