#include "calendar/appointment_save.h"

#include "calendar/appointment_file.h"
#include "data/appointment_records.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"

// Stand-in until sharing and series are built: the record alone is written.

AppointmentSaveResult SaveAppointmentAfterDialog(const AppointmentSaveRequest& request) {
    AppointmentSaveResult result;
    CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, request.calendarUser ? request.calendarUser : CurrentUserId);
    if (request.stored) {
        result.status = UpdateAppointment(&AppointmentBuffer);
        if (result.status == 0) result.position = CurrentAppointmentPosition();
    } else {
        result.status = InsertAppointment(&AppointmentBuffer, &result.position);
    }
    if (result.status != 0) ReportRecordError(result.status, 2, 0);
    return result;
}
