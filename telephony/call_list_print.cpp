#include "telephony/call_list_print.h"

#include <cstring>
#include <memory>

#include "data/file_table.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "printing/print_helpers.h"
#include "printing/print_job.h"

namespace {

struct CallPrint {
  std::vector<CallListRow> rows;
  bool totals = false;
};

std::string NoteText(std::uint32_t position) {
  auto note = std::make_unique<NoteRecord>();
  std::memcpy(note.get(), &position, sizeof position);
  std::uint32_t length = sizeof(NoteRecord);
  char key[64] = {};
  if (GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, MainFileTable()) != 0) return {};
  return std::string(note->text, strnlen(note->text, sizeof note->text));
}

int PrintBody(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters) {
  const CallPrint& print = std::any_cast<const CallPrint&>(parameters);
  CallTotals totals;
  for (const CallListRow& row : print.rows) {
    char time[32] = {};
    FormatTime(row.time, time, 0);
    std::string heading = std::string(time) + " " + row.name;
    if (!row.company.empty() && row.company != row.name) heading += " - " + row.company;
    if (PrintTextLine(&font, dc, kind, heading.c_str())) return 1;
    std::string text = NoteText(row.position);
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (PrintTextLine(&font, dc, kind, line.c_str())) return 1;
      start = end + 1;
    }
    if (PrintTextLine(&font, dc, kind, "")) return 1;
    CountCallDuration(totals, row);
  }
  if (print.totals)
    for (const std::string& line : CallTotalsLines(totals))
      if (PrintTextLine(&font, dc, kind, line.c_str())) return 1;
  return 0;
}

}  // namespace

int PrintCallDetails(HWND owner, const std::string& title, const std::vector<CallListRow>& rows, bool totals,
                     int mode, std::string* rtfPath) {
  PrintJobRequest request;
  request.mode = mode;
  request.rtfPath = rtfPath;
  request.owner = owner;
  request.title1 = title;
  request.body = PrintBody;
  request.parameters = CallPrint{rows, totals};
  return RunPrintJob(std::move(request));
}
