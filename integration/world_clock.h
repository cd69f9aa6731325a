#pragma once
// The World Clock (dialog 470, command 10424): the local time and the time of each
// zone the user keeps in the setting "World Clock\Zones" (zone names such as
// "Europe/Paris" separated by ";"). The clock only shows: clicks anywhere but on
// Close are dropped.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/ui/window_handle.h"

// The zones of the user's setting; a few well-known ones when it is empty. Names
// the system does not know are left out.
QStringList WorldClockZones();
// One line of the clock: the place (the zone's last part, "_" as blanks) and its
// time and weekday at the moment.
QString WorldClockLine(const QString& zone, const QDateTime& moment);

// Makes the clock control known to the dialogs (class "CrvWorldClock").
void RegisterWorldClockControl();
// Runs dialog 470; 0.
int RunWorldClockDialog(HWND parent);
