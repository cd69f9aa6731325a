#pragma once
// A new folder made current, a string module
// that names the standard documents and default records, and a resource module
// that holds the standard documents (the last one longer than one record buffer).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/text_store.h"
#include "data/document_records.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/new_folder.h"
#include "data/record_calls.h"
#include "data/tests/data_fixture.h"
#include "data/user_file_record.h"
#include "platform/resources/resource_module.h"

namespace records_test {

inline const std::map<uint32_t, std::string> kRecordTexts = {
    {980, "StdA"},   {981, "StdB"},   {982, "StdMissing"}, {983, "StdLong"},
    {990, "Letter"}, {991, "Fax"},    {992, "Memo"},       {993, "Long One"},
    {2643, "Relationship"}, {2644, "Position"}, {2715, "S1"}, {2716, "S2"}, {2717, "S3"},
    {2718, "S4"},    {2719, "S5"},    {2720, "Desc B"},    {2721, "Desc A"},
    {3283, "Not Rated"}, {3558, "Default Strategy"}, {3758, "Category"},
    {4044, "E-mail Address"}, {5944, "Web Page"}, {6052, "no opportunity"}};

// Contents of the standard documents by resource name; StdMissing has none.
inline std::map<std::string, std::string> StandardDocuments() {
  std::string longOne;
  for (int i = 0; longOne.size() < 30000; ++i) longOne += "line " + std::to_string(i) + "\r\n";
  return {{"StdA", "letter body"}, {"StdB", "fax body"}, {"StdLong", longOne}};
}

class RecordsTest : public data_test::DataTest {
 protected:
  // Writes the program folder's string module: the data layer's and the records'
  // texts, then whatever `more` adds. The text store must be closed.
  void WriteProgramStrings(const std::function<void(ResourceModuleWriter&)>& more = {}) {
    ResourceModuleWriter strings;
    for (const auto& [number, text] : data_test::kStrings) strings.AddString(number, text);
    for (const auto& [number, text] : kRecordTexts) strings.AddString(number, text);
    if (more) more(strings);
    std::string error;
    ASSERT_TRUE(strings.WriteFile(ProgramPath(kStringModuleFile), &error)) << error;
  }

  // Writes the program folder's resource module: the standard documents, then
  // whatever `more` adds. The text store must be closed.
  void WriteProgramResources(const std::function<void(ResourceModuleWriter&)>& more = {}) {
    ResourceModuleWriter resources;
    for (const auto& [name, body] : StandardDocuments())
      resources.Add(300, ResourceId::Named(name), std::vector<uint8_t>(body.begin(), body.end()));
    if (more) more(resources);
    std::string error;
    ASSERT_TRUE(resources.WriteFile(ProgramPath(kResourceModuleFile), &error)) << error;
  }

  void SetUp() override {
    data_test::DataTest::SetUp();
    if (HasFatalFailure()) return;
    CloseAllDataFiles();
    CloseTextStore();
    WriteProgramStrings();
    if (HasFatalFailure()) return;
    WriteProgramResources();
    if (HasFatalFailure()) return;
    ASSERT_EQ(OpenTextStore(), 0);
    BuiltInDefinitionsEnabled = 1;
    StandardDocumentsEnabled = 1;
    SetFolderBuiltInDefinitionsOff(0);
    SetDefinitionAccessSeam(nullptr);
    SetDataDirectory(DataPath().c_str());
  }

  FileTable& Main() { return MainFileTable(); }

  // An Address Book entry of ANN's named `name`: a company, or a contact of it
  // when `contact` is not 0.
  // `phone` becomes the entry's first phone number.
  void InsertTestEntry(const char* id, uint16_t contact, const char* name, const char* phone = "") {
    static EntryRecord entry;
    InitEntryRecord(&entry);
    entry.key = MakeEntryKey(id, contact);
    entry.RecType[0] = contact ? '3' : '1';
    CopyTextField(entry.nameKind, sizeof entry.nameKind, "C");
    CopyTextField(entry.Last_Name, sizeof entry.Last_Name, name);
    CopyTextField(entry.owner, sizeof entry.owner, "ANN");
    CopyTextField(entry.phones[0].number, sizeof entry.phones[0].number, phone);
    uint32_t length = kEntryRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
  }

  // A user of the folder: a copy of MASTER's record named `name`, with the
  // calendar scope `scope` (whose calendars he may choose).
  void InsertTestUser(const char* name, int scope = 0) {
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    ASSERT_EQ(GetUserFileRecord(kUsersFile, "MASTER", kUserRecordKind, kNoLock, nullptr), 0);
    UserFileRecord user = UserRecordBuffer;
    CopyTextField(user.user.name, sizeof user.user.name, name);
    user.user.calendarPrivacy = static_cast<int16_t>(scope);
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(InsertRecord(kUsersFile, &user, &length, key, 0, Main()), 0);
    CloseDataFile(kUsersFile, Main());
  }

  int Open(DataFileNumber file) { return OpenDataFile(file, 0, "", 0, Main(), 0); }

  // Inserts a record and reads it back by key `keyNumber` with the key the insert
  // left; the stored length (what the read returned) goes to *stored.
  template <typename Record>
  int InsertAndReread(DataFileNumber file, Record* record, int keyNumber, Record* back,
                      uint32_t* stored, uint32_t length = sizeof(Record)) {
    char key[256] = {};
    if (int status = InsertRecord(file, record, &length, key, keyNumber, Main())) return status;
    std::memset(back, 0x5A, sizeof *back);
    uint32_t readLength = sizeof *back;
    int status = GetRecord(rm::kGetEqual, file, back, &readLength, key, keyNumber, kNoLock, Main());
    if (stored) *stored = readLength;
    return status;
  }
};

}  // namespace records_test
