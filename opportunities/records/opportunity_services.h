#pragma once
// Small services other code asks of the opportunities: a step's name, the texts
// of an opportunity for a task or a report, the alignment standing, and the
// overdue sales steps of the opportunities the user may see.

#include <cstdint>
#include <string>

#include "core/date_time.h"

// The name of a sales step (file 17); empty when the file cannot be opened or the
// step does not exist. The status of the read.
int GetStepName(std::string* name, int32_t step);

// The objective and entry text of an opportunity and the role of one of its step
// activities (each cut to its size - 1); the status of the last read, 0 found.
int GetOpportunityActivityTexts(const char* id, uint16_t number, int32_t step, int32_t activity,
                                std::string* objective, std::string* name, std::string* role);

// The entry text, objective, team text and the key factor's name and standing of
// an opportunity: 1 when the opportunity was read.
int GetOpportunityDisplayTexts(std::string* entryText, std::string* objective, std::string* teamText,
                               std::string* factorName, std::string* standingText, const char* id, uint16_t number);

// The first built-in key factor's name and the opportunity's standing in it: 1
// when found.
int GetAlignmentStandingText(std::string* factorName, std::string* standingText, const char* id, uint16_t number);

// One row of the overdue-steps report (the data of a node of the current item
// list, its name empty).
#pragma pack(push, 1)
struct OverdueStepItem {
    int32_t step;
    CalendarDate start;
    CalendarDate due;
    int32_t daysOverdue;
    char identification[24];
    uint16_t contactNumber;
};
#pragma pack(pop)

// Appends to the current item list a row for every step of every open
// opportunity the user may see that was due before asOf and is not done. 1, or 0
// when files 16, 26, 20 or 4 cannot be opened.
int CollectOverdueSteps(CalendarDate asOf);
