// The detail printout of the listed opportunities (command 10312): each one's
// objective, entry and description, its facts, how it ended, and its competitors.
// Entries the user may not see are named by a neutral text only.

#include <QFont>
#include <QPen>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/collation.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "folders/access.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "opportunities/records/opportunity_details_print.h"
#include "opportunities/records/opportunity_graph.h"
#include "opportunities/records/opportunity_reports.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/strategy_print.h"
#include "data/task_records.h"
#include "opportunities/records/sales_teams.h"
#include "printing/detail_report.h"
#include "printing/entry_blocks.h"
#include "printing/list_print.h"
#include "printing/print_helpers.h"
#include "printing/print_job.h"
#include "printing/rtf_writer.h"

namespace {

// Numbers of this kind select a text in the text store. The literal beside each call of Text is
// the fallback passed along with the number, so the two belong together and are changed together.
constexpr int kTitleText = 3785;
constexpr int kHiddenEntryText = 3811;
// Several sorts of record about an opportunity share the link file, and the kind tells them apart.
// Competitors are walked by key 2, which is ordered by kind. The other kinds are reached by key 3,
// where a step, factor or role number comes before the kind.
constexpr uint16_t kCompetitorKind = 8;
constexpr uint16_t kStepProgressKind = 2;
constexpr uint16_t kFactorStandingKind = 3;
constexpr uint16_t kRoleStandingKind = 4;
constexpr uint16_t kRoleContactKind = 13;
// Compared with a factor's subKind, not with a link kind. It marks the factor whose weight scales
// the role points in PrintRoles.
constexpr uint16_t kRolesFactorMark = 2;
constexpr int kNotStartedText = 3337;
// Texts 3829 to 3833 name analysis texts: the standing line, the missing
// standing and an activity's owner, contact and role take numbers of their own.
constexpr int kStandingLineText = 3862, kNoStandingText = 3865;
constexpr int kOwnerLabelText = 3866, kContactLabelText = 3867, kRoleFormatText = 3868;
// An assignment is stored under the step number as first and the activity number as second, so the
// same activity used in two steps has two separate assignments.
constexpr uint16_t kAssignmentKind = 1;
// The first two double as stored status values of an assignment: AssignedActivity compares the
// status with the task-created number before it looks for a task.
constexpr int kNoTaskText = 3676, kTaskCreatedText = 3677, kNoMemberText = 3596;
constexpr int kNoDurationText = 4008, kNoCodeText = 4009, kFieldsHeadingText = 604;

// What one job needs, copied into the request for PrintDetailsBody. The switches go by index: 0
// puts a wide rule between opportunities instead of a new page, 1 activities, 2 competitors, 3
// roles, 4 steps, 5 factors, 6 user-defined fields. PrintOne prints the sections in another order
// than the indexes.
struct DetailPrint {
    std::vector<std::pair<std::string, uint16_t>> keys;
    bool options[7] = {};
};

// Exactly 1 counts as permission, so another nonzero result is treated as a refusal. Names,
// addresses and company details go through this check before they are printed.
bool MaySee(const std::string& id, uint16_t contact)
{
    return CanAccessEntry(id.c_str(), contact, SecurityOn, 0, CurrentUserId, -1) == 1;
}

// An entry's name for the printout: neutral when the user may not see the entry.
std::string EntryName(const char* id24, uint16_t contact)
{
    // The stored id is a fixed field of 24 bytes, so it is turned into a string by length. An
    // empty id means that no entry is linked and gives an empty name rather than the neutral text,
    // which stands for a refused or nameless entry.
    const std::string id = RecordText(id24, 24);
    if (id.empty()) return {};
    if (!MaySee(id, contact)) return Text(kHiddenEntryText, "(not available)");
    const std::string name = GetEntryDisplayNameByKey(id24, contact);
    return name.empty() ? Text(kHiddenEntryText, "(not available)") : name;
}

// A month of 0 marks a date that is not set and gives an empty string. PrintSteps relies on that
// emptiness to leave out its line of dates.
std::string DateText(CalendarDate date)
{
    char text[64] = {};
    if (date.month != 0) FormatDateText(text, date.year, date.month, date.day, 0);
    return text;
}

std::string Whole(double amount) { return FormatNumberText(amount, 0, kNumberGroups) ; }
std::string Money(double amount) { return FormatNumberText(amount, 0, kNumberMoney | kNumberGroups); }

// The stored text itself serves as the format, so it must hold one %s and no other conversion. A
// long title is cut at the 400 byte buffer instead of overrunning it.
std::string Formatted(int number, const char* fallback, const std::string& name)
{
    char text[400] = {};
    std::snprintf(text, sizeof text, Text(number, fallback).c_str(), name.c_str());
    return text;
}

// The opportunity's own record of a step or factor in file 26 (key 3): true when
// there is one.
bool ReadOpportunityLink(const OpportunityRecord& r, int32_t first, uint16_t kind, OpportunityLinkRecord* link,
                         int32_t second = 0)
{
    // The key is zeroed first so that parts not filled in have a defined value for the exact
    // match. second stays 0 for steps and for factor and role standings; assignments put the
    // activity number there and role contacts a stamp.
    OpportunityLinkKey3 key{};
    std::memcpy(key.id, r.Opportunity_Identification, 24);
    key.number = r.Opportunity_Contact_Number;
    key.first = first;
    key.second = second;
    key.kind = kind;
    uint32_t length = sizeof *link;
    // A status other than 0 counts as no record, so a read error looks to the callers the same as
    // a missing link and they fall back to the strategy's own values.
    return GetRecord(rm::kGetEqual, kOpportunityLinkFile, link, &length, &key, 3, kNoLock, MainFileTable()) == 0;
}

// The library files the sections read, open while the printout runs.
struct LibraryFiles {
    // Opening stops at the first failure with ok false. Files are noted in opened after they have
    // succeeded, so the destructor closes just what this object opened, also after a partial
    // failure.
    LibraryFiles()
    {
        const DataFileNumber files[] = {kStepFile,     kStrategyStepLinkFile, kFactorRoleFile, kStrategyFactorRoleLinkFile,
                                        kStandingFile, kStepActivityLinkFile, kActivityFile,   kTaskFile};
        for (DataFileNumber file : files) {
            if (OpenDataFile(file, 0, "", 0, MainFileTable(), 0) != 0) {
                ok = false;
                return;
            }
            opened.push_back(file);
        }
    }
    ~LibraryFiles()
    {
        for (DataFileNumber file : opened) CloseDataFile(file, MainFileTable());
    }
    bool ok = true;
    std::vector<DataFileNumber> opened;
};

// The drawing state handed through the print functions. dc and font are borrowed from the print
// job and must outlive it, while the bold font is held by value. The functions that take it return
// nonzero to stop the whole printout, which is why the calls are chained with ||.
struct Out {
    PrintDc* dc;
    int kind;
    const QFont* font;
    QFont bold;
    int labelWidth;
};

// Prints a text of several lines piece by piece. offset carries the position from one piece to the
// next and turns negative when the text is used up. An empty text prints nothing, not even a blank
// line.
int Wrapped(Out& o, const std::string& text)
{
    if (text.empty()) return 0;
    // The piece function takes a pointer to a string it may change, so it works on a copy and the
    // caller's text stays as it was.
    std::string buffer = text;
    int offset = 0;
    while (offset >= 0) {
        if (PrintWrappedTextPiece(o.font, o.dc, o.kind, true, &buffer, 0, &offset)) return 1;
        if (AdvancePrintLines(o.font, o.dc, o.kind, RtfModeActive() ? -1 : 1)) return 1;
    }
    // In RTF mode a text without a line break at its end gets one here, so that what follows does
    // not run on in the same line. A text already ending in a line feed or carriage return would
    // otherwise gain an extra line.
    if (RtfModeActive() && text.back() != '\n' && text.back() != '\r') return AdvancePrintLines(o.font, o.dc, o.kind, 1);
    return 0;
}

// RTF output takes its weight from the font setting and not from the QFont, so bold is switched on
// around the line. The result is kept until bold is off again; returning at once on failure would
// leave the following text bold.
int BoldLine(Out& o, const std::string& text)
{
    if (RtfModeActive()) SetRtfFontForPrintKind(o.kind, true, false, false);
    const int failed = PrintTextLine(&o.bold, o.dc, o.kind, text.c_str());
    if (RtfModeActive()) SetRtfFontForPrintKind(o.kind, false, false, false);
    return failed;
}

int Labelled(Out& o, int label, const char* fallback, const std::string& value)
{
    if (PrintText(o.font, o.dc, o.kind, Text(label, fallback))) return 1;
    if (RtfModeActive()) {
        // WriteRtfTabs reports failure with 0, the reverse of the print functions here, hence the
        // comparison before it is turned into a 1.
        if (WriteRtfTabs(1) == 0) return 1;
    } else {
        // On paper the value starts at a fixed column measured once in PrintDetailsBody, so the
        // values line up whatever the length of their labels.
        SetPrintColumn(o.font, o.dc, o.labelWidth);
    }
    return PrintTextLine(o.font, o.dc, o.kind, value.c_str());
}

int ThinRule(Out& o)
{
    // Without direct drawing there is nothing to rule, and that counts as success so the caller
    // goes on.
    if (!PrintDrawsNow()) return 0;
    const QPen pen = CreatePrintPen(o.kind, 1);
    DrawHorizontalRule(o.dc, &pen);
    return 0;
}

int PrintFieldBlock(Out& o, const OpportunityRecord& r)
{
    std::string rating = GetOpportunityRangeName(r);
    // A negative probability means that no strategy has been chosen, and then the rating stands
    // alone. With 40 the stored format gives \" (40%)\" after the range name; the doubled percent
    // sign in it prints as one.
    const int probability = GetOpportunityProbability(r);
    if (probability >= 0) {
        char number[64] = {};
        std::snprintf(number, sizeof number, Text(3788, " (%d%%)").c_str(), probability);
        rating += number;
    }
    const CalendarDate start = OpportunityDate(r, 0);
    if (Labelled(o, 3787, "Rating:", rating) || Labelled(o, 3789, "Status:", GetOpportunityStatusText(r)) ||
        Labelled(o, 3790, "Started:", DateText(start)) || Labelled(o, 3791, "Strategy started:", DateText(start)) ||
        Labelled(o, 3792, "Projected close:", DateText(OpportunityDate(r, 2))) ||
        Labelled(o, 3793, "Forecast:", Whole(r.Opportunity_Forecast)) || Labelled(o, 3794, "Cost:", Whole(r.Opportunity_Cost)) ||
        Labelled(o, 3796, "Sales team:", GetOpportunitySalesTeamText(r)) ||
        Labelled(o, 3786, "Leader:", GetOpportunityLeaderText(r)) ||
        Labelled(o, 3797, "Strategy:", GetOpportunityStrategyText(r)))
        return 1;
    const int status = r.Opportunity_Status;
    // The closing block depends on the status values from won to abandoned being consecutive.
    // Revenue is added for a won opportunity and the competitor for a lost one, while the reason
    // and the comment follow for the whole range.
    if (status >= kOpportunityWon && status <= kOpportunityAbandoned) {
        if (AdvancePrintLines(o.font, o.dc, o.kind, 1) || BoldLine(o, Text(3798, "Closed"))) return 1;
        if (status == kOpportunityWon && Labelled(o, 3799, "Actual revenue:", Whole(r.Opportunity_Actual_Revenue))) return 1;
        if (status == kOpportunityLost &&
            Labelled(o, 3800, "Lost to:", EntryName(r.Competitor_Lost_Identification, r.Competitor_Lost_Number)))
            return 1;
        if (Labelled(o, 3801, "Reason:", GetOpportunityReasonName(r)) || AdvancePrintLines(o.font, o.dc, o.kind, 1) ||
            Wrapped(o, RecordText(r.Opportunity_Completion_Comment, sizeof r.Opportunity_Completion_Comment)))
            return 1;
    }
    if (AdvancePrintLines(o.font, o.dc, o.kind, 1)) return 1;
    return ThinRule(o);
}

// Nonzero from one of the three calls skips the rest, so the result is 1 on failure and 0 once the
// heading stands with a line advance before and after it.
int SectionHeading(Out& o, int number, const char* fallback, const std::string& title)
{
    return AdvancePrintLines(o.font, o.dc, o.kind, 1) || BoldLine(o, Formatted(number, fallback, title)) ||
           AdvancePrintLines(o.font, o.dc, o.kind, 1);
}

int SectionEnd(Out& o)
{
    if (AdvancePrintLines(o.font, o.dc, o.kind, 1)) return 1;
    return ThinRule(o);
}

// The strategy's steps or factors; none without a strategy.
std::vector<SetupRow> StrategyRows(const OpportunityRecord& r, SetupKind kind)
{
    std::vector<SetupRow> rows;
    // long98 holds either the strategy's number or one of two marks for having none. Both marks
    // must be kept out of the lookup, since they do not name a strategy. The empty result makes a
    // section print just its heading and end.
    if (r.long98 != kNoStrategyChosen && r.long98 != kNotUsingStrategy) LoadLinkedRecords(r.long98, kind, &rows);
    return rows;
}

int PrintSteps(Out& o, const OpportunityRecord& r, const std::string& title)
{
    if (SectionHeading(o, 3802, "Sales Steps of %s", title)) return 1;
    // In the strategy's order of steps.
    const std::vector<SetupRow> steps = StrategyRows(r, SetupKind::kStep);
    auto step = std::make_unique<StepRecord>();
    auto progress = std::make_unique<OpportunityLinkRecord>();
    for (const SetupRow& row : steps) {
        // A step that can't be read is left out and the section goes on; one missing library
        // record does not end the printout.
        if (ReadSetupRecord(SetupKind::kStep, row.number, step.get()) != 0) continue;
        // Without a progress record the step has not started: its own duration.
        int status = kNotStartedText;
        double value = 0;
        uint32_t duration = step->duration;
        std::string comment, start, due;
        if (ReadOpportunityLink(r, row.number, kStepProgressKind, progress.get())) {
            // The stored status is itself a text number, like the not-started default, and goes
            // straight to Text when the line is printed. Cost, duration and comment now come from
            // the opportunity's record instead of the library step.
            status = OpportunityLinkFields::Status(*progress);
            value = OpportunityLinkFields::Value(*progress);
            duration = OpportunityLinkFields::Duration(*progress);
            comment = RecordText(progress->text, sizeof progress->text);
            CalendarDate first{}, second{};
            // The record keeps its dates as plain values whose bytes have the layout of
            // CalendarDate, so they are copied bytewise rather than converted. The same is done
            // with task and assignment dates below.
            std::memcpy(&first, &progress->firstDateValue, sizeof first);
            std::memcpy(&second, &progress->secondDateValue, sizeof second);
            start = DateText(first);
            due = DateText(second);
        }
        if (PrintTextLine(o.font, o.dc, o.kind, RecordText(step->name, sizeof step->name).c_str())) return 1;
        // Both dates must be set for this line. A step with just a start date shows neither,
        // because the text has a place for each.
        if (!start.empty() && !due.empty()) {
            char dates[300] = {};
            std::snprintf(dates, sizeof dates, Text(3803, "From %s to %s").c_str(), start.c_str(), due.c_str());
            if (PrintTextLine(o.font, o.dc, o.kind, dates)) return 1;
        }
        const std::string facts = Text(3814, "Cost: ") + Money(value) + Text(3823, "    ") + Text(3815, "Duration: ") +
                                  StrategyDurationText(duration, DurationUse::kStep);
        if (PrintTextLine(o.font, o.dc, o.kind, facts.c_str()) || Wrapped(o, comment) ||
            PrintTextLine(o.font, o.dc, o.kind, Text(status, "").c_str()) || AdvancePrintLines(o.font, o.dc, o.kind, 1))
            return 1;
    }
    return SectionEnd(o);
}

// One printed activity, filled either from the opportunity's assignment or from the library
// record. The defaults describe an unassigned activity: no task, no owner, no date. An empty role
// later suppresses the contact line, and an empty owner the assignment text.
struct ActivityRow {
    int order = 0;
    std::string step, role, contact, owner, duration, code, text;
    CalendarDate date{};
    ClockTime time{};
    bool hasTime = false;
    int status = kNoTaskText;
    double value = 0;
};

// Who does an assigned activity: the leader of a single-user opportunity, else
// the member the assignment names, else the member who leads, else nobody known.
std::string AssignedOwner(const OpportunityRecord& r, int16_t member)
{
    const std::string leader = RecordText(r.Opportunity_Leader, kOwnerFieldSize);
    if (r.Opportunity_Team_Identification == kSingleUserTeam) return leader;
    const std::vector<SalesTeamMember> members = ReadTeamMembers(r.Opportunity_Team_Identification);
    // Member numbers above 0 name somebody; 0 or less skips this search and leads to the leader.
    // The two loops stay separate so that a named member wins over the leader even when the leader
    // comes first in the list. A member without a display name is shown by user id.
    for (const SalesTeamMember& m : members)
        if (member > 0 && m.number == member) return m.display.empty() ? m.userId : m.display;
    for (const SalesTeamMember& m : members)
        if (CollateCompare(m.userId.c_str(), leader.c_str()) == 0) return m.display.empty() ? m.userId : m.display;
    return Text(kNoMemberText, "(no member)");
}

// The role contact an assignment names (its kind-13 record by role and stamp).
std::string AssignedContact(const OpportunityRecord& r, int32_t role, int32_t stamp)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    // Role 0 means that no role was assigned. The stamp goes in as second, which picks one contact
    // among the several a role can have.
    if (role == 0 || !ReadOpportunityLink(r, role, kRoleContactKind, link.get(), stamp)) return {};
    uint16_t contact = 0;
    // The linked entry lies in unused44 as 24 bytes of id followed by a two-byte contact number.
    // The number is copied bytewise because the field is a byte area with no promise of alignment.
    std::memcpy(&contact, link->unused44 + 24, sizeof contact);
    return EntryName(reinterpret_cast<const char*>(link->unused44), contact);
}

ActivityRow AssignedActivity(const OpportunityRecord& r, int32_t step, const ActivityRecord& activity,
                             const OpportunityLinkRecord& assignment)
{
    // Combines the assignment with the task made from it. Owner, role, contact, cost and duration
    // come from the assignment in both cases; date, text and code come from the task when it can
    // be read.
    ActivityRow row;
    row.status = OpportunityLinkFields::Status(assignment);
    row.value = OpportunityLinkFields::Value(assignment);
    row.owner = AssignedOwner(r, OpportunityLinkFields::Assignee(assignment));
    const int32_t role = OpportunityLinkFields::Role(assignment);
    auto roleRecord = std::make_unique<FactorRoleRecord>();
    if (role != 0 && ReadSetupRecord(SetupKind::kRole, role, roleRecord.get()) == 0)
        row.role = RecordText(roleRecord->name, sizeof roleRecord->name);
    row.contact = AssignedContact(r, role, OpportunityLinkFields::ContactStamp(assignment));
    const uint32_t duration = OpportunityLinkFields::Duration(assignment);
    row.duration = duration == 0 ? Text(kNoDurationText, "(none)") : StrategyDurationText(duration, DurationUse::kActivity);
    char code[4] = {};
    auto task = std::make_unique<TaskRecord>();
    // The task is found by opportunity, step and activity together, so an activity that occurs in
    // two steps leads to the task of the step being printed.
    OpportunityTaskKey key{};
    std::memcpy(key.id, r.Opportunity_Identification, sizeof key.id);
    key.number = r.Opportunity_Contact_Number;
    key.step = step;
    key.activity = static_cast<int32_t>(activity.number);
    uint32_t length = kTaskRecordSize;
    // The status is tested first, so the task file is read just for assignments marked as having a
    // task. If that task can't be found, the other branch prints the date, text and code kept in
    // the assignment.
    if (row.status == kTaskCreatedText &&
        GetRecord(rm::kGetEqual, kTaskFile, task.get(), &length, &key, kOpportunityTaskKeyNumber, kNoLock,
                  MainFileTable()) == 0) {
        std::memcpy(&row.date, &task->taskDateValue, sizeof row.date);
        std::memcpy(&row.time, &task->taskTimeValue, sizeof row.time);
        // Midnight is how a task without a time keeps it.
        row.hasTime = row.time.hour != 0 || row.time.minute != 0;
        row.text = RecordText(task->text, sizeof task->text);
        // Three characters are copied into a zeroed buffer of four, which leaves a terminating
        // zero.
        std::memcpy(code, task->code, 3);
    } else {
        std::memcpy(&row.date, &assignment.firstDateValue, sizeof row.date);
        row.text = RecordText(assignment.text, sizeof assignment.text);
        OpportunityLinkFields::CopyCode(assignment, code);
    }
    row.code = RecordText(code, 3);
    return row;
}

// Every activity of the strategy's steps, with the opportunity's assignment of
// it when there is one, by the steps' order.
std::vector<ActivityRow> CollectActivityRows(const OpportunityRecord& r, const std::vector<SetupRow>& steps)
{
    std::vector<ActivityRow> rows;
    auto activity = std::make_unique<ActivityRecord>();
    auto assignment = std::make_unique<OpportunityLinkRecord>();
    for (const SetupRow& step : steps) {
        std::vector<SetupRow> activities;
        LoadLinkedRecords(step.number, SetupKind::kActivity, &activities);
        // The two record buffers are reused for each activity, which is possible because the row
        // takes copies of what it shows before the next read.
        for (const SetupRow& a : activities) {
            if (ReadSetupRecord(SetupKind::kActivity, a.number, activity.get()) != 0) continue;
            ActivityRow row;
            if (ReadOpportunityLink(r, step.number, kAssignmentKind, assignment.get(), a.number)) {
                row = AssignedActivity(r, step.number, *activity, *assignment);
            } else {
                // Without an assignment the library's own cost, duration, code and description are
                // shown, and the owner, role and date remain empty.
                row.value = activity->cost;
                row.duration = StrategyDurationText(activity->activityDuration, DurationUse::kActivity);
                row.code = RecordText(activity->code, 3);
                row.text = RecordText(activity->description, sizeof activity->description);
            }
            // A missing code is filled up with at most three characters, the same width as a real
            // one, even if the stored text is longer.
            if (row.code.empty()) row.code = Text(kNoCodeText, "---").substr(0, 3);
            // Step order and name are set after the branch because the assigned case replaces the
            // whole row and would wipe them out.
            row.order = step.value;
            row.step = step.name;
            rows.push_back(std::move(row));
        }
    }
    // The stable sort orders by step alone, so activities with the same order value keep the
    // sequence in which they were loaded.
    std::stable_sort(rows.begin(), rows.end(), [](const ActivityRow& a, const ActivityRow& b) { return a.order < b.order; });
    return rows;
}

int PrintActivities(Out& o, const OpportunityRecord& r, const std::string& title)
{
    if (SectionHeading(o, 3804, "Activities of %s", title)) return 1;
    const std::vector<ActivityRow> rows = CollectActivityRows(r, StrategyRows(r, SetupKind::kStep));
    const std::string* lastStep = nullptr;
    for (const ActivityRow& row : rows) {
        if ((!lastStep || *lastStep != row.step) && BoldLine(o, row.step)) return 1;
        // Pointing into rows instead of copying the name works because the vector is constant here
        // and its elements do not move during the loop.
        lastStep = &row.step;
        std::string when;
        if (row.date.month != 0) when = DateText(row.date) + "  ";
        if (row.hasTime) {
            char time[64] = {};
            FormatTimeText(time, row.time.hour, row.time.minute, row.time.second, 0);
            when += time;
        }
        if (!when.empty() && PrintTextLine(o.font, o.dc, o.kind, when.c_str())) return 1;
        const std::string facts = Text(3814, "Cost: ") + Money(row.value) + Text(3823, "    ") +
                                  Text(3817, "Duration: ") + row.duration + Text(3823, "    ") + Text(3818, "Code: ") +
                                  row.code;
        if (Wrapped(o, row.text) || PrintTextLine(o.font, o.dc, o.kind, facts.c_str())) return 1;
        // The contact line hangs on the role: without a role name no contact is printed. With a
        // role but no contact, the label is followed by the role in brackets.
        if (!row.role.empty()) {
            char role[200] = {};
            std::snprintf(role, sizeof role, Text(kRoleFormatText, " (%s)").c_str(), row.role.c_str());
            const std::string line = Text(kContactLabelText, "Contact: ") + row.contact + role;
            if (PrintTextLine(o.font, o.dc, o.kind, line.c_str())) return 1;
        }
        std::string status;
        // The no-task status is the one that is spelled out. An assigned activity without a task
        // reads \"No task - Assigned to Smith\"; one with a task shows just the owner part,
        // without the dash.
        if (row.status == kNoTaskText) status = Text(kNoTaskText, "No task");
        if (!row.owner.empty()) {
            if (!status.empty()) status += " - ";
            status += Text(kOwnerLabelText, "Assigned to ") + row.owner;
        }
        if (PrintTextLine(o.font, o.dc, o.kind, status.c_str()) || AdvancePrintLines(o.font, o.dc, o.kind, 1)) return 1;
    }
    return SectionEnd(o);
}

// The opportunity's own user-defined field values under their heading.
int PrintOpportunityFields(Out& o, const OpportunityRecord& r, const std::string& title)
{
    if (AdvancePrintLines(o.font, o.dc, o.kind, 1) || BoldLine(o, Formatted(kFieldsHeadingText, "User-Defined Fields of %s", title)) ||
        AdvancePrintLines(o.font, o.dc, o.kind, 1))
        return 1;
    const ReportPrint p{o.dc, o.font, &o.bold, o.kind};
    // The values of these fields start one and a half times as far in as the ordinary ones.
    // Multiplying before dividing keeps the half: a width of 25 gives 37, where 25 / 2 * 3 would
    // give 36.
    if (PrintFieldValueLines(p, RecordText(r.Opportunity_Identification, 24), r.Opportunity_Contact_Number,
                             o.labelWidth * 3 / 2))
        return 1;
    return SectionEnd(o);
}

// One factor ready to print. Rows are collected first and printed later so they can be sorted by
// name; warn asks for the attention line below the points.
struct FactorRow {
    std::string name, standing, comment;
    int points = 0, weight = 0;
    bool warn = false;
};

// The standing a factor's or role's link names.
bool ReadLinkedStanding(const OpportunityLinkRecord& link, StandingRecord* standing)
{
    // The link holds the standing's number, and key 1 of the standing file finds it. The caller
    // must check the result, because on failure the buffer can't be taken for the standing wanted.
    uint32_t key = static_cast<uint32_t>(OpportunityLinkFields::Standing(link));
    uint32_t length = sizeof *standing;
    return GetRecord(rm::kGetEqual, kStandingFile, standing, &length, &key, 1, kNoLock, MainFileTable()) == 0;
}

int PrintFactors(Out& o, const OpportunityRecord& r, const std::string& title)
{
    if (SectionHeading(o, 3805, "Factors of %s", title)) return 1;
    std::vector<FactorRow> rows;
    auto factor = std::make_unique<FactorRoleRecord>();
    auto standing = std::make_unique<StandingRecord>();
    auto link = std::make_unique<OpportunityLinkRecord>();
    for (const SetupRow& row : StrategyRows(r, SetupKind::kFactor)) {
        if (ReadSetupRecord(SetupKind::kFactor, row.number, factor.get()) != 0) continue;
        FactorRow out;
        out.name = RecordText(factor->name, sizeof factor->name);
        out.weight = row.value;
        out.standing = Text(kNoStandingText, "(no standing)");
        if (!ReadOpportunityLink(r, row.number, kFactorStandingKind, link.get())) {
            // A factor not yet rated draws attention by itself, and its points stay 0 of its
            // weight.
            out.warn = true;
        } else {
            out.comment = RecordText(link->text, sizeof link->text);
            const bool read = ReadLinkedStanding(*link, standing.get());
            if (read) out.standing = RecordText(standing->name, sizeof standing->name);
            // Built-in factors keep the points the analysis stored.
            if (factor->subKind != 0) out.points = OpportunityLinkFields::Points(*link);
            else if (read) out.points = out.weight * standing->points / 100;
            // Below half the weight asks for attention. Doubling the points avoids the rounding of
            // a halved odd weight: with weight 25, 12 points warn because 24 is below 25, and 13
            // points do not.
            out.warn = out.points * 2 < out.weight;
        }
        rows.push_back(std::move(out));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const FactorRow& a, const FactorRow& b) {
        return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const FactorRow& row : rows) {
        char line[400] = {};
        std::snprintf(line, sizeof line, Text(kStandingLineText, "Standing: %s  Points: %d of %d").c_str(),
                      row.standing.c_str(), row.points, row.weight);
        if (PrintTextLine(o.font, o.dc, o.kind, row.name.c_str()) || Wrapped(o, row.comment) ||
            PrintTextLine(o.font, o.dc, o.kind, line))
            return 1;
        if (row.warn && BoldLine(o, Text(3807, "Needs attention"))) return 1;
        if (AdvancePrintLines(o.font, o.dc, o.kind, 1)) return 1;
    }
    return SectionEnd(o);
}

// Role standings and contacts share one row type so that a single sort can place contacts under
// their role. For kind 0 name holds the standing's name, for kind 1 the contact's; entryText and
// company are filled for contacts the user may see.
struct RoleRow {
    std::string role, name, entryText, company, comment;
    int kind = 0;  // 0 the role's standing, 1 one of its contacts
    int points = 0, weight = 0;
    bool warn = false;
};

// The role contacts (kind 13) of one role whose entries can be read; entries the
// user may not see are named by the neutral text only.
void AddRoleContacts(const OpportunityRecord& r, int32_t role, const std::string& roleName, std::vector<RoleRow>* rows)
{
    auto link = std::make_unique<OpportunityLinkRecord>();
    // Starting at second 0 and asking for greater or equal finds the role's first record whatever
    // its stamp. The walk ends when the id, contact number or role no longer matches.
    OpportunityLinkKey3 key{};
    std::memcpy(key.id, r.Opportunity_Identification, 24);
    key.number = r.Opportunity_Contact_Number;
    key.first = role;
    key.kind = kRoleContactKind;
    uint32_t length = sizeof *link;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 3, kNoLock,
                              MainFileTable());
         read == 0 && std::memcmp(link->linkedId, r.Opportunity_Identification, 24) == 0 &&
         link->linkedNumber == r.Opportunity_Contact_Number && link->long34 == role;
         read = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 3, kNoLock, MainFileTable())) {
        // The read call takes the length by address, so it is set back to the full buffer size
        // before the next read. It stands ahead of the continue statements so that skipped records
        // are covered too.
        length = sizeof *link;
        // The kind comes last in this key, so the role's standing and records of other kinds can
        // lie between its contacts. They are passed over; ending the loop here would lose the
        // contacts after them.
        if (link->linkKind != kRoleContactKind) continue;
        const std::string id = RecordText(reinterpret_cast<const char*>(link->unused44), 24);
        uint16_t contact = 0;
        std::memcpy(&contact, link->unused44 + 24, sizeof contact);
        auto entry = std::make_unique<EntryRecord>();
        EntryKey entryKey = MakeEntryKey(id.c_str(), contact);
        uint32_t entryLength = sizeof *entry;
        if (id.empty() ||
            GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &entryLength, &entryKey, 0, kNoLock, MainFileTable()) != 0)
            continue;
        RoleRow row;
        row.kind = 1;
        row.role = roleName;
        row.comment = RecordText(link->text, sizeof link->text);
        // A refused contact still gets a row with its role and comment, but neither its name nor
        // its company is put in.
        if (!MaySee(id, contact)) {
            row.name = Text(kHiddenEntryText, "(not available)");
        } else {
            row.name = GetEntryDisplayNameByKey(reinterpret_cast<const char*>(link->unused44), contact);
            row.entryText = RecordText(reinterpret_cast<const char*>(entry.get()) + 662, 80);
            // The company name comes from the record with contact number 0 under the same id. The
            // entry buffer is reused for it, so entryText has to be taken before this read
            // overwrites the contact's record.
            EntryKey companyKey = MakeEntryKey(id.c_str(), 0);
            entryLength = sizeof *entry;
            if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &entryLength, &companyKey, 0, kNoLock, MainFileTable()) == 0)
                row.company = RecordText(reinterpret_cast<const char*>(entry.get()) + 52, 80);
        }
        rows->push_back(std::move(row));
    }
}

int PrintRoles(Out& o, const OpportunityRecord& r, const std::string& title)
{
    if (SectionHeading(o, 3808, "Roles of %s", title)) return 1;
    auto record = std::make_unique<FactorRoleRecord>();
    auto standing = std::make_unique<StandingRecord>();
    auto link = std::make_unique<OpportunityLinkRecord>();
    // The weight of the strategy's roles factor scales every role's points.
    int factorWeight = 100;
    for (const SetupRow& row : StrategyRows(r, SetupKind::kFactor)) {
        if (ReadSetupRecord(SetupKind::kFactor, row.number, record.get()) == 0 && record->subKind == kRolesFactorMark) {
            factorWeight = row.value;
            break;
        }
    }
    std::vector<RoleRow> rows;
    for (const SetupRow& row : StrategyRows(r, SetupKind::kRole)) {
        if (ReadSetupRecord(SetupKind::kRole, row.number, record.get()) != 0) continue;
        RoleRow out;
        out.role = RecordText(record->name, sizeof record->name);
        out.name = Text(kNoStandingText, "(no standing)");
        // The role's weight is a share of the roles factor: a role weighing 30 under a factor
        // weighing 40 can earn 30 * 40 / 100 = 12 points.
        out.weight = row.value * factorWeight / 100;
        if (!ReadOpportunityLink(r, row.number, kRoleStandingKind, link.get())) {
            out.warn = true;
        } else {
            out.comment = RecordText(link->text, sizeof link->text);
            const bool read = ReadLinkedStanding(*link, standing.get());
            if (read) out.name = RecordText(standing->name, sizeof standing->name);
            int threshold = 0;
            if (record->subKind != 0) {
                out.points = OpportunityLinkFields::Points(*link);
                threshold = row.value * 50 / 100;
            } else {
                // Integer division cuts after each step, so the order matters. Role weight 30, a
                // standing of 75 and factor weight 40 give 30 * 75 / 100 = 22, then 22 * 40 / 100
                // = 8; a single division at the end would give 9. An unreadable standing earns 0.
                out.points = read ? row.value * standing->points / 100 * factorWeight / 100 : 0;
                threshold = row.value / 2 * factorWeight / 100;
            }
            out.warn = out.points < threshold;
        }
        // The name is copied out because the next line moves the row away, and the contacts need
        // it to be sorted beside their role.
        const std::string roleName = out.role;
        rows.push_back(std::move(out));
        AddRoleContacts(r, row.number, roleName, &rows);
    }
    // Role name comes first, then kind, so a role's standing precedes its contacts, and those
    // follow by name.
    std::stable_sort(rows.begin(), rows.end(), [](const RoleRow& a, const RoleRow& b) {
        if (const int c = CollateCompare(a.role.c_str(), b.role.c_str())) return c < 0;
        if (a.kind != b.kind) return a.kind < b.kind;
        return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (const RoleRow& row : rows) {
        if (row.kind == 0) {
            char line[400] = {};
            std::snprintf(line, sizeof line, Text(kStandingLineText, "Standing: %s  Points: %d of %d").c_str(),
                          row.name.c_str(), row.points, row.weight);
            if (BoldLine(o, row.role) || Wrapped(o, row.comment) || PrintTextLine(o.font, o.dc, o.kind, line)) return 1;
            if (row.warn && (AdvancePrintLines(o.font, o.dc, o.kind, 1) || BoldLine(o, Text(3807, "Needs attention"))))
                return 1;
            if (AdvancePrintLines(o.font, o.dc, o.kind, 2)) return 1;
            continue;
        }
        for (const std::string* text : {&row.name, &row.entryText, &row.company})
            if (!text->empty() && PrintTextLine(o.font, o.dc, o.kind, text->c_str())) return 1;
        if (Wrapped(o, row.comment) || AdvancePrintLines(o.font, o.dc, o.kind, 1)) return 1;
    }
    return SectionEnd(o);
}

struct CompetitorRow {
    std::string name, city, region, comment;
};

int PrintCompetitors(Out& o, const OpportunityRecord& r, const std::string& title)
{
    std::vector<CompetitorRow> rows;
    auto link = std::make_unique<OpportunityLinkRecord>();
    // This layout is the search key for key 2: id, contact number and kind, without padding
    // between them. Since the kind is part of it, the loop can end at the first record of another
    // kind instead of skipping it.
    struct {
        char id[24];
        uint16_t number;
        uint16_t kind;
    } key{};
    std::memcpy(key.id, r.Opportunity_Identification, 24);
    key.number = r.Opportunity_Contact_Number;
    key.kind = kCompetitorKind;
    uint32_t length = sizeof *link;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock,
                              MainFileTable());
         read == 0 && std::memcmp(link->linkedId, r.Opportunity_Identification, 24) == 0 &&
         link->linkedNumber == r.Opportunity_Contact_Number && link->linkKind == kCompetitorKind;
         read = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, MainFileTable())) {
        length = sizeof *link;
        const char* entryId = reinterpret_cast<const char*>(link->unused44);
        uint16_t contact = 0;
        std::memcpy(&contact, link->unused44 + 24, sizeof contact);
        CompetitorRow row;
        // EntryName already replaces the name of an entry the user may not see. City and region
        // need the separate check below, as they are read straight from the entry record.
        row.name = EntryName(entryId, contact);
        const std::string id = RecordText(entryId, 24);
        if (!id.empty() && MaySee(id, contact)) {
            auto entry = std::make_unique<EntryRecord>();
            // The address is taken from the record with contact number 0, even when the competitor
            // link names a particular contact.
            EntryKey entryKey = MakeEntryKey(id.c_str(), 0);
            uint32_t entryLength = sizeof *entry;
            if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &entryLength, &entryKey, 0, kNoLock, MainFileTable()) == 0) {
                const char* bytes = reinterpret_cast<const char*>(entry.get());
                row.city = RecordText(bytes + 1222, 80);
                row.region = RecordText(bytes + 1302, 40);
            }
        }
        row.comment = RecordText(link->text, sizeof link->text);
        rows.push_back(std::move(row));
    }
    // Sorting works on the names as printed, so entries shown by the neutral text stand together
    // in the order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const CompetitorRow& a, const CompetitorRow& b) {
        return CollateCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    char heading[300] = {};
    std::snprintf(heading, sizeof heading, Text(3809, "Competitors of %s").c_str(), title.c_str());
    if (AdvancePrintLines(o.font, o.dc, o.kind, 1) || BoldLine(o, heading) || AdvancePrintLines(o.font, o.dc, o.kind, 1))
        return 1;
    for (const CompetitorRow& row : rows) {
        if (!row.name.empty() && PrintTextLine(o.font, o.dc, o.kind, row.name.c_str())) return 1;
        std::string place = row.city;
        // The region is added behind a city, as in \"Austin, Texas\"; a region without a city is
        // not printed.
        if (!row.city.empty() && !row.region.empty()) place += ", " + row.region;
        if (!place.empty() && PrintText(o.font, o.dc, o.kind, place)) return 1;
        if (AdvancePrintLines(o.font, o.dc, o.kind, 1) || Wrapped(o, row.comment) || AdvancePrintLines(o.font, o.dc, o.kind, 1))
            return 1;
    }
    if (AdvancePrintLines(o.font, o.dc, o.kind, 1)) return 1;
    return ThinRule(o);
}

int PrintOne(Out& o, const DetailPrint& print, const OpportunityRecord& r)
{
    const std::string title = RecordText(r.Opportunity_Objective, sizeof r.Opportunity_Objective);
    if (AdvancePrintLines(o.font, o.dc, o.kind, 1) || BoldLine(o, title)) return 1;
    const std::string client = RecordText(r.Client_Identification, 24);
    if (!client.empty()) {
        if (MaySee(client, r.Client_Contact_Number)) {
            if (RtfModeActive()) SetRtfFontForPrintKind(o.kind, true, false, false);
            const int failed = PrintEntryAddressBlock(true, false, o.dc, o.bold, o.kind, client, r.Client_Contact_Number);
            if (RtfModeActive()) SetRtfFontForPrintKind(o.kind, false, false, false);
            // A failure of the address block ends the printout just when the job was cancelled.
            // Otherwise the opportunity is printed on without its address.
            if (failed && CurrentPrintJob() && CurrentPrintJob()->cancelled) return 1;
        } else if (PrintTextLine(o.font, o.dc, o.kind, Text(kHiddenEntryText, "(not available)").c_str())) {
            return 1;
        }
    }
    if (AdvancePrintLines(o.font, o.dc, o.kind, 1) ||
        Wrapped(o, RecordText(r.Opportunity_Description, sizeof r.Opportunity_Description)) ||
        AdvancePrintLines(o.font, o.dc, o.kind, 1) || PrintFieldBlock(o, r))
        return 1;
    // The sections come in a fixed order whatever the switches: fields, steps, activities,
    // factors, roles, competitors. A failing section ends the whole job through the 1 returned
    // here.
    if (print.options[6] && PrintOpportunityFields(o, r, title)) return 1;
    if (print.options[4] && PrintSteps(o, r, title)) return 1;
    if (print.options[1] && PrintActivities(o, r, title)) return 1;
    if (print.options[5] && PrintFactors(o, r, title)) return 1;
    if (print.options[3] && PrintRoles(o, r, title)) return 1;
    if (print.options[2] && PrintCompetitors(o, r, title)) return 1;
    return AdvancePrintLines(o.font, o.dc, o.kind, 1);
}

// Called by the print job with the parameters PrintOpportunityDetails stored. The cast throws
// unless they hold a DetailPrint, so the two places must agree on the type.
int PrintDetailsBody(PrintDc* dc, int kind, int, const QFont& font, std::any& parameters)
{
    const DetailPrint& print = std::any_cast<const DetailPrint&>(parameters);
    Out o{dc, kind, &font, CreatePrintFont(kind, dc->device, true, false, false, 1.0),
          MeasureTextColumns(dc, &font, Text(3786, "Leader:")) + 5};
    // Kept in a named variable so the files stay open until the function returns; the sections
    // read them without opening them themselves.
    const LibraryFiles library;
    if (!library.ok) return 0;
    auto record = std::make_unique<OpportunityRecord>();
    for (size_t i = 0; i < print.keys.size(); ++i) {
        // The search key is 24 bytes of id, filled up with zeros, and the two-byte contact number
        // behind it. The smaller of the two lengths guards against reading past a short id or
        // writing over the number.
        char key[26] = {};
        std::memcpy(key, print.keys[i].first.data(), std::min<size_t>(24, print.keys[i].first.size()));
        std::memcpy(key + 24, &print.keys[i].second, 2);
        uint32_t length = sizeof *record;
        // The rows were chosen before the job started, so a record may be gone by now. It is
        // passed over and the printout goes on with the next key.
        if (GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kNoLock, MainFileTable()) != 0)
            continue;
        if (PrintOne(o, print, *record)) return 1;
        if (print.options[0]) {
            if (PrintDrawsNow()) {
                const QPen wide = CreatePrintPen(kind, 3);
                DrawHorizontalRule(dc, &wide);
            }
        } else if (i + 1 < print.keys.size()) {
            // The two calls report success in opposite ways: 0 is a failure from the RTF writer,
            // while the page function fails with a nonzero value. The last key gets no break after
            // it.
            if (RtfModeActive() ? WriteRtfControlWord("page") == 0 : StartNewPrintPage(&font, dc, kind) != 0) return 1;
        }
    }
    return 0;
}

// The rows the printout covers: the marked ones, or the current one when the
// scope question chose it, or all.
std::vector<std::pair<std::string, uint16_t>> ChosenRows(HWND list)
{
    std::vector<std::pair<std::string, uint16_t>> keys;
    // Loading the window's list replaces the current item list, so the caller's list is pushed
    // first and popped before the return. A return added in between would leave the wrong list
    // current.
    PushItemList();
    ListWindowData* window = LoadListWindowList(list);
    bool anyMarked = false;
    // A separate pass is needed because the first rows can't be judged before it is known whether
    // a later one is marked. Marks win over the scope answer: with two rows marked, those two are
    // printed even if the current row was asked for.
    for (ItemNode* node = GetFirstItem(); node; node = node->next) anyMarked |= (node->flags & kItemMarked) != 0;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        const OpportunityListItem* row = OpportunityRow(node);
        if (!row) continue;
        const bool chosen = anyMarked ? (node->flags & kItemMarked) != 0
                                      : !PrintCurrentEntryOnly || (window && window->current == node);
        if (chosen) keys.emplace_back(RecordText(row->identification, 24), row->contactNumber);
    }
    PopItemList();
    return keys;
}

}  // namespace

// The -1 stands for no strategy chosen and lets PrintFieldBlock leave the figure out. An
// opportunity marked as not using a strategy still gets its probability from the report
// calculation.
int GetOpportunityProbability(const OpportunityRecord& r)
{
    if (r.long98 == kNoStrategyChosen) return -1;
    return ReportCloseProbability(r);
}

int PrintOpportunityDetails(HWND owner, HWND list, const DetailPrintOptions& options)
{
    DetailPrint print;
    // std::copy does not check the target's size, so the dialog's array must not have more
    // switches than DetailPrint holds.
    std::copy(std::begin(options.options), std::end(options.options), print.options);
    // A count of 0 or less still prints once.
    const int copies = std::max(1, options.output.copies);
    for (int copy = 0; copy < copies; ++copy) {
        // The scope question comes before ChosenRows because its answer decides between the
        // current row and the full list. Both happen for the first copy alone, so further copies
        // cover the same rows without asking again. Refusing returns 0.
        if (copy == 0 && AskPrintScope(owner, list) == 0) return 0;
        if (copy == 0) print.keys = ChosenRows(list);
        std::string path = options.output.rtfPath;
        PrintJobRequest request;
        request.mode = options.output.mode;
        // The request keeps a pointer to path, which therefore has to live until RunPrintJob is
        // back. It is made anew for each copy, so a change made during one job does not carry over
        // to the next.
        request.rtfPath = &path;
        request.owner = owner;
        request.standardHeader = !options.output.noHeader;
        request.draft = options.output.draft;
        request.title1 = Text(kTitleText, "Opportunity Details");
        request.body = &PrintDetailsBody;
        request.parameters = print;
        // Each copy is a job of its own. A nonzero result ends the series and is handed to the
        // caller; otherwise the number of copies is returned.
        if (const int result = RunPrintJob(std::move(request))) return result;
    }
    return copies;
}

int PrintOpportunityDetailsCommand(HWND owner)
{
    // Without an open Opportunities window there are no rows to print, and the options dialog is
    // not shown.
    HWND list = GetKindListWindow(kKindOpportunities);
    if (!list) return 0;
    DetailPrintOptions options;
    if (!RunOpportunityReportPrintDialog(owner, &options)) return 0;
    return PrintOpportunityDetails(owner, list, options);
}
