/*
 * The gate starts open, so alarm checks run until a holder clears it.
 */
#include "core/alarm_check_gate.h"

bool AlarmCheckEnabled = true;
