/*
 * Setting copies the whole set into one shared static; until then every handler is null.
 */
#include "calendar/transfer_handlers.h"

namespace {
CalendarTransferHandlers handlers;
}  // namespace

void SetCalendarTransferHandlers(const CalendarTransferHandlers& given) { handlers = given; }
const CalendarTransferHandlers& GetCalendarTransferHandlers() { return handlers; }
