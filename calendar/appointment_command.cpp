// The command layer's "InsertAppointment": an appointment of the logged-in user
// built from the command's arguments.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "addressbook/windows/history_notes.h"
#include "calendar/appointment_buffer.h"
#include "calendar/appointment_dialog.h"
#include "calendar/calendar_state.h"
#include "core/fields/date_text.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "platform/ui/window_messages.h"
#include "tasks/activity_icons.h"
#include "tasks/alarm_lead.h"

namespace {

// Longer input in argument 7 is cut to this many characters.
constexpr size_t kCodeLength = 3;
constexpr std::uint32_t kEntryAppointmentAdded = 0x40000;

// An absent argument and an empty one count as the same thing.
bool Given(const std::string* argument) { return argument != nullptr && !argument->empty(); }

// The date is cleared before parsing, so nothing left in the buffer mixes with it. Text that
// parses but amounts to no date fails too.
bool ReadDate(const std::string* argument, CalendarDate* date) {
    *date = CalendarDate{};
    return Given(argument) && ParseDateTextEx(argument->c_str(), &date->year, &date->month, &date->day) == 0 &&
           !IsNoDate(*date);
}

// 00:00 passes, so midnight is a valid start; the caller decides what 00:00 means for an end.
bool ReadTime(const std::string* argument, ClockTime* time) {
    *time = ClockTime{};
    return Given(argument) && ParseTimeText(argument->c_str(), &time->hour, &time->minute, &time->second) == 0;
}

// The lead in minutes: the command's, else the user's default; never more than
// the screens take.
int32_t LeadMinutes(const AppointmentCommandArguments& command) {
    int64_t minutes = 0;
    if (Given(CommandArgument(command, 5))) {
        minutes = CommandNumberArgument(command, 5, 0);
    } else {
        const AlarmLead lead = DefaultAlarmLead();
        // The product is taken in 64 bits so that a large stored number cannot overflow before the
        // clamp. A lead of 2 in a unit of 60 minutes gives 120.
        minutes = int64_t{lead.number} * MinutesPerLeadUnit(lead.unit);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(minutes, 0, kMaxAlarmLeadNumber));
}

}  // namespace

// Returns 0 once stored, a kAppointmentCommand code for a refused argument, -1 when the file does
// not open, or else the insert's own status. The shared AppointmentBuffer is overwritten even when
// the command fails.
int SaveAppointmentFromScreen(const AppointmentCommandArguments& command) {
    AppointmentRecord& a = AppointmentBuffer;
    InitAppointmentRecord(&a);
    if (!ReadDate(CommandArgument(command, 1), &a.startDateValue)) return kAppointmentCommandBadDate;
    a.endDateValue = a.startDateValue;
    if (!ReadTime(CommandArgument(command, 2), &a.startTimeValue)) return kAppointmentCommandBadStart;
    ClockTime end{};
    // An end of 00:00 counts as not given, whatever its seconds.
    if (!ReadTime(CommandArgument(command, 3), &end) || (end.hour == 0 && end.minute == 0)) {
        SetDefaultAppointmentEnd();
    } else {
        a.endTimeValue = end;
        // An end before the start is pulled up to it: 14:00 to 13:00 is stored as 14:00 to 14:00.
        if (CompareDateValues(end.hour, end.minute, end.second, a.startTimeValue.hour, a.startTimeValue.minute,
                              a.startTimeValue.second) < 0)
            a.endTimeValue = a.startTimeValue;
    }
    // An absent argument gives 0 and a 5 becomes 2. The appointment screen reads 1 as on and 2 as
    // the user's default.
    a.alarmFlag = static_cast<uint16_t>(std::clamp(CommandNumberArgument(command, 4, 0), 0, 2));
    SetAppointmentAlarmFromLead(LeadMinutes(command), kLeadMinutes);
    const std::string* text = CommandArgument(command, 6);
    if (!Given(text)) return kAppointmentCommandEmptyText;
    CopyTextField(a.text, sizeof a.text, text->c_str());
    if (const std::string* code = CommandArgument(command, 7)) {
        // The cast matters because toupper is undefined for negative char values.
        for (size_t i = 0; i < kCodeLength && i < code->size(); ++i)
            a.code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>((*code)[i])));
    }
    a.completed = CommandNumberArgument(command, 8, 0) != 0;
    const int icon = CommandNumberArgument(command, 9, 0);
    a.activityIcon = static_cast<int16_t>(icon >= 0 && icon < kActivityIconCount ? icon : 0);
    // Leaving argument 10 out links the entry, since its default is 1.
    if (CommandNumberArgument(command, 10, 1) == 1 && !command.entryId.empty())
        a.entry = MakeEntryKey(command.entryId.c_str(), command.contact);

    if (OpenDataFile(kAppointmentFile, 0, "", 0, MainFileTable(), 0) != 0) return -1;
    uint32_t length = kAppointmentRecordSize;
    char key[64] = {};
    const int status = InsertRecord(kAppointmentFile, &a, &length, key, 0, MainFileTable());
    // Closed before the status is looked at, so a failed insert does not leave the file open.
    CloseDataFile(kAppointmentFile, MainFileTable());
    if (status != 0) return status;
    const char* id = a.entry.IDentification;
    const uint16_t contact = a.entry.Contact_Number;
    const char* name = id[0] != '\0' ? command.entryName.c_str() : "";
    if (id[0] != '\0') {
        TouchEntryRecord(kEntryAppointmentAdded, id, contact, kNoLock);
        AppendActivityToOpenNotes(kActivityAppointment, id, contact, a.startDateValue, a.startTimeValue, a.text);
    }
    // Written with or without a linked entry; a completed appointment gets a second note below.
    AddHistoryNote(kHistoryAppointmentSaved, a.text, id, contact, name, a.startDateValue, a.startTimeValue, 0,
                   nullptr);
    if (a.completed != 0)
        AddHistoryNote(kHistoryAppointment, a.text, id, contact, name, a.startDateValue, a.startTimeValue, 0, nullptr);
    // Posted only after a successful insert.
    if (IsWindow(Calendar().viewWindow)) PostMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
    return 0;
}
