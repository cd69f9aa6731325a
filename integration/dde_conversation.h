#pragma once
// The state block of one conversation with another program. Each conversation on
// the bus keeps one behind its hidden "CRVWINServer" child window of the main
// frame, and the automation layer keeps one more behind its "AutomationClass"
// window, so a command behaves alike whichever way it came.

#include "addressbook/search/search_by_command.h"
#include "data/entry_record.h"
#include "platform/ui/window_handle.h"

#include <cstdint>
#include <string>
#include <vector>

enum DdeTopicKind : int32_t {
  kNoTopic = 0,
  kEntryTopic = 1,        // fields of the current entry, entry commands
  kListTopic = 2,         // moving the Address Book selection by request
  kApplicationTopic = 3,  // program state, program commands
};

// The flag bits of a hot link.
inline constexpr uint32_t kAdviseActive = 1;
inline constexpr uint32_t kAdviseDeferred = 2;  // the client wants a notice without the value
inline constexpr uint32_t kAdviseAck = 4;       // the client acknowledges each value

struct AdviseRecord {
  std::string item;
  uint32_t flags = 0;
  std::string value;  // the value last sent, Windows-1252
};

// A field change that waits for ExecuteUpdate (update mode 1), or the one being
// written at once.
struct PendingChange {
  int kind = 0;        // a PendingChangeKind (entry_fields.h)
  int field = 0;       // the field-name text of an entry field, the definition number of a user-defined one
  int conversion = 0;  // entry fields: a FieldConversion; user-defined fields: the definition's type word
  int offset = 0;      // of an entry field in the entry record
  int room = 0;        // of the destination, its end included
  int maskBit = -1;    // the bit of the entry's change mask a written change sets; -1 none
  uint16_t contact = 0;
  std::string value;   // Windows-1252
};

// The text buffer holds 599 characters and its end; a longer command group is
// refused whole rather than cut.
inline constexpr std::size_t kDdeTextBufferSize = 600;

// A command's name and its arguments: parsed from a group of an EXECUTE text, or
// handed over as a list by the automation layer, which never formats a text that
// would be split again.
struct DdeArguments {
  std::string name;
  std::vector<std::string> values;

  // Argument n (from 1), cut to size characters; false when it is missing.
  bool Get(int n, std::string& out, std::size_t size) const {
    out.clear();
    if (n < 1 || static_cast<std::size_t>(n) > values.size()) return false;
    out = values[n - 1].substr(0, size);
    return true;
  }
  bool Has(int n) const { return n >= 1 && static_cast<std::size_t>(n) <= values.size(); }
};
inline constexpr int32_t kDefaultStatusText = 32843;

struct DdeConversation {
  int32_t origin = 0;  // 0 a conversation on the bus, 1 the automation block
  HWND window;         // the conversation's own window
  HWND clientWindow;
  DdeTopicKind topic = kNoTopic;
  EntryRecord entry{};  // copy of the entry the conversation reads and changes
  std::string textBuffer;
  std::vector<AdviseRecord> adviseLinks;
  int32_t refreshOthers = 1;
  int32_t lastError = 0;
  int32_t statusText = kDefaultStatusText;
  int32_t updateMode = 0;  // 1: pokes wait for ExecuteUpdate
  std::string listSeparator = ",";
  std::vector<PendingChange> pending;
  SearchConversation search;  // what the Address Book list reads a posted search or column set from
  DdeArguments arguments;  // the command whose arguments work started later reads
  int32_t closeAlert = 0;   // 0 none, 1 refuse the program's close, 2 ask first
  std::string closeAlertText;
};
