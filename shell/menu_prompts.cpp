/*
 * Finds the status-line text for a menu command or for a submenu's place in the bar. CommandPrompt
 * asks its sources in turn, and the first non-empty text ends the search, except that a user entry
 * never goes on to the table. MenuPromptTable is the last resort: its constructor unfolds the runs
 * into single pairs, and TextFor searches them from the front. The texts come in through
 * MenuPromptSources, so the lookup itself keeps no state.
 */
#include "shell/menu_prompts.h"

#include "core/text_store.h"
#include "platform/resources/resource_module.h"
#include "shell/user_menu_entries.h"

#include <algorithm>

namespace {

// Runs of the table: commands first..last take texts from firstText on, one each.
struct PromptRun {
  // Both ends are inclusive and firstText belongs to first: {10016, 10019, 747} gives commands
  // 10016 to 10019 the texts 747 to 750.
  uint16_t first, last, firstText;
};

// In this order; the first run, 65535 → 870, is the default.
constexpr PromptRun kPromptRuns[] = {
    {65535, 65535, 870}, {10010, 10010, 742}, {10053, 10053, 773}, {10012, 10012, 744}, {10016, 10019, 747},
    {10021, 10027, 751}, {10035, 10035, 758}, {10040, 10047, 760}, {33130, 33130, 768}, {10049, 10056, 769},
    {10063, 10064, 777}, {33147, 33149, 779}, {10024, 10026, 782}, {33156, 33156, 785}, {10080, 10082, 786},
    {10094, 10098, 789}, {10101, 10104, 796}, {10105, 10112, 801}, {10400, 10400, 809}, {10114, 10119, 810},
    {33202, 33202, 816}, {10121, 10122, 817}, {33205, 33205, 819}, {10124, 10124, 820}, {33207, 33208, 821},
    {10127, 10139, 823}, {33222, 33223, 836}, {10142, 10144, 838}, {10146, 10147, 841}, {33230, 33231, 843},
    {10150, 10155, 845}, {10157, 10160, 851}, {33243, 33243, 855}, {10162, 10162, 856}, {33245, 33245, 857},
    {10164, 10167, 858}, {61440, 61440, 863}, {61456, 61456, 864}, {61472, 61472, 865}, {61488, 61488, 866},
    {61536, 61536, 867}, {61728, 61728, 868}, {61744, 61744, 869}, {10015, 10015, 886}, {10028, 10031, 887},
    {10033, 10033, 891}, {61504, 61504, 1012}, {10169, 10170, 1013}, {33227, 33227, 1015}, {10083, 10083, 1016},
    {10013, 10014, 1017}, {10250, 10250, 1022}, {10172, 10173, 1070}, {33256, 33256, 1072}, {10175, 10175, 1103},
    {10177, 10183, 1451}, {10184, 10184, 1466}, {10176, 10176, 1475}, {10185, 10185, 1474}, {10210, 10210, 1621},
    {10211, 10211, 1634}, {10212, 10212, 1657}, {10220, 10223, 2012}, {33306, 33306, 2016}, {10225, 10227, 2017},
    {33311, 33312, 2022}, {10231, 10231, 2024}, {33314, 33315, 2025}, {10234, 10237, 2027}, {10213, 10213, 2406},
    {10249, 10249, 2100}, {10247, 10248, 2101}, {10251, 10252, 2291}, {10238, 10238, 742}, {10239, 10242, 770},
    {10243, 10243, 745}, {10244, 10244, 744}, {10245, 10245, 746}, {10246, 10246, 757}, {10253, 10253, 2326},
    {33336, 33337, 2327}, {10257, 10257, 2397}, {10293, 10293, 2404}, {33378, 33378, 2468}, {10294, 10294, 2569},
    {10309, 10309, 2761}, {10261, 10266, 2896}, {33349, 33349, 2902}, {10268, 10269, 2903}, {33352, 33352, 2905},
    {10271, 10274, 2906}, {10276, 10277, 2911}, {33341, 33342, 2913}, {33360, 33360, 2918}, {10258, 10258, 3210},
    {33361, 33361, 3240}, {10300, 10308, 3261}, {10113, 10113, 3270}, {33377, 33377, 3271}, {10280, 10281, 3594},
    {10299, 10299, 3645}, {10310, 10310, 3647}, {10283, 10284, 3711}, {10285, 10285, 3719}, {10311, 10311, 3742},
    {10282, 10282, 3773}, {10286, 10286, 3783}, {10312, 10312, 3784}, {10287, 10287, 3773}, {10036, 10036, 4050},
    {10314, 10314, 5747}, {10318, 10320, 5616}, {33403, 33404, 5619}, {10323, 10336, 5621}, {10337, 10337, 5676},
    {10338, 10338, 6013}, {10317, 10317, 6021}, {10339, 10339, 6028}, {10341, 10341, 6029}, {10340, 10340, 6030},
    {10342, 10343, 6031}, {10344, 10344, 6034}, {10315, 10316, 6023}, {10345, 10345, 6039}, {10347, 10347, 6041},
    {10401, 10401, 6060}, {33361, 33361, 6082}, {10288, 10288, 6108}, {10405, 10405, 6111}, {10408, 10408, 6114},
    {10407, 10407, 6113}, {10409, 10409, 6119}, {10402, 10402, 6124}, {10406, 10406, 6125}, {10410, 10410, 6126},
    {10404, 10404, 6123}, {10421, 10421, 6131}, {10420, 10420, 6155}, {10411, 10411, 6134}, {10403, 10403, 6137},
    {10412, 10412, 6140}, {10413, 10414, 6143}, {10501, 10501, 6145}, {10415, 10417, 6146}, {10502, 10502, 6149},
    {10500, 10500, 6150}, {10504, 10507, 6151}, {10422, 10422, 6157}, {10423, 10423, 6170}, {10424, 10424, 6175},
    {10426, 10426, 6177}, {10425, 10425, 6179}, {10428, 10428, 6182}, {10503, 10503, 6183}, {10429, 10429, 6184},
    {10427, 10427, 6188},
};

// The window system commands (size, move, minimise, maximise, close, restore,
// task list) of a maximised data window: their prompts are always the table's,
// whatever this program's own string table holds under those numbers.
constexpr uint32_t kSystemCommands[] = {61440, 61456, 61472, 61488, 61536, 61728, 61744};

// Both ends are inclusive. No run of the table covers these numbers, so without their own branch
// in CommandPrompt they would show the default text.
constexpr uint32_t kFirstUserEntry = 10186;
constexpr uint32_t kLastUserEntry = 10195;
constexpr int kDataMenuLargePromptBase = 871;
constexpr int kDataMenuPromptBase = 872;
constexpr int kStartMenuPromptBase = 892;
constexpr size_t kUserEntryHelpLimit = 255;

}  // namespace

MenuPromptTable::MenuPromptTable() {
  // The pairs keep the order of the runs, which decides between duplicates: 10024 gets 754 from
  // the run at 10021, not 782 from its later run. The counter is wider than the 16-bit ends
  // because a 16-bit one would wrap from 65535 to 0 and the first run would never end.
  for (const PromptRun& run : kPromptRuns)
    for (uint32_t c = run.first; c <= run.last; ++c)
      pairs_.push_back({static_cast<uint16_t>(c), static_cast<uint16_t>(run.firstText + (c - run.first))});
}

int MenuPromptTable::TextFor(uint32_t command) const {
  const auto it = std::find_if(pairs_.begin(), pairs_.end(),
                               [command](const MenuPromptPair& p) { return p.command == command; });
  // The default is a constant, not read from the first pair, so the two 870s must change together.
  return it == pairs_.end() ? kDefaultText : it->text;
}

MenuPromptSources DefaultMenuPromptSources() {
  MenuPromptSources s;
  // The module is fetched at each call, so one loaded after the sources were made is still used. A
  // missing module or text becomes an empty string, which sends CommandPrompt on to its next
  // source.
  s.ownString = [](uint32_t number) -> std::string {
    const ResourceModule* module = GetResourceModule();
    if (!module) return {};
    const auto text = module->FindString(number);
    return text ? std::string(*text) : std::string();
  };
  s.moduleText = [](int number) { return std::string(GetText(number)); };
  s.userEntryHelp = [](uint32_t command) { return GetUserMenuEntryHelp(command); };
  return s;
}

std::string CommandPrompt(const MenuPromptTable& table, uint32_t command, const MenuPromptSources& sources) {
  // Must come before the comparisons below, which know only 16-bit numbers: 0x1273A becomes
  // 0x273A, command 10042.
  command &= 0xFFFF;
  std::string prompt;
  // A system command skips the own string and lies outside the user entries, so it goes straight
  // to the table: 61472 gives text 865.
  if (std::find(std::begin(kSystemCommands), std::end(kSystemCommands), command) == std::end(kSystemCommands)) {
    prompt = sources.ownString(command);
    // "Prompt\nTool tip": only the prompt, when there is a tool tip after it.
    const size_t feed = prompt.find('\n');
    // "Open\nOpen a file" becomes "Open", while "Open\n" stays whole because nothing follows the
    // feed. "\nOpen a file" becomes empty and falls through to the next source.
    if (feed != std::string::npos && feed + 1 < prompt.size()) prompt.resize(feed);
  }
  if (!prompt.empty()) return prompt;
  if (command >= kFirstUserEntry && command <= kLastUserEntry) {
    prompt = sources.userEntryHelp(command);
    if (prompt.size() > kUserEntryHelpLimit) prompt.resize(kUserEntryHelpLimit);
    // Returned even when empty: an entry without help text shows no prompt rather than the default
    // one. The limit above counts bytes.
    return prompt;
  }
  return sources.moduleText(table.TextFor(command));
}

int SubmenuPromptText(bool dataWindowMenu, int position, int barItems) {
  if (position < 0) return 0;
  if (!dataWindowMenu) return kStartMenuPromptBase + position;
  // The larger bar starts one text earlier, so the same position gives a different text: position
  // 2 gives 873 in a bar of 11 items and 874 in a bar of 10. The comparison is strict, so exactly
  // 10 items still count as the smaller bar.
  return (barItems > MenuPromptTable::kTopLevelThreshold ? kDataMenuLargePromptBase : kDataMenuPromptBase) + position;
}
