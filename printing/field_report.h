#pragma once
// The user-defined field report: every field of the folder the user may see with
// the entry kinds it serves, its owner, its type and the type's attributes (or each
// table value with the number of entries holding it), and the number of entries
// with a value of it; a usage summary by type closes the report.

#include "printing/report_entries.h"

#include <cstdint>

// The field value records of a field of a type (0 table, 1 date, 2 numeric, 3
// alphanumeric) and, with the per-value flag, of one table value; counted through
// the key of the type, which holds every value of that type. The field value file
// must be open.
uint32_t CountFieldUsage(int type, uint16_t fieldNumber, uint16_t valueNumber, bool perValue);

int PrintFieldReport(HWND owner, const ReportOutput& output);
// The menu command: the output dialog, then the report.
int RunFieldReportCommand(HWND owner);
