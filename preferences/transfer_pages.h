#pragma once
// The Transfer and Dialing pages of the Preferences sheet.

#include <span>

#include "data/user_file_record.h"
#include "preferences/page_settings.h"

std::span<const SettingControl> TransferPageSettings();
std::span<const SettingControl> DialingPageSettings();
// The dialling method (radios 102 by hand, 103 modem, 104 TAPI) and the port list
// (141), which share the port code at offset 26.
void LoadDialingMethod(const UserFileRecord& record, PageFields& fields);
void SaveDialingMethod(const PageFields& fields, UserFileRecord& record);

void InstallTransferPages();
