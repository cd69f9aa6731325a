/*
 * Lets a test supply its own texts and messages and act as one of several users by changing
 * CurrentUserId. The text store is closed while its two sources are rewritten and reopened before
 * the users are added. Each user is a copy of an existing record under another name.
 */
#pragma once
// The fixture folder with texts and messages of the test's own, and users ANNE and
// BOB made from MASTER's record, for the operations whose rules depend on who
// owns what.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/message_file_writer.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

namespace list_test {

class UsersFolderTest : public ListFolderTest {
 protected:
    // Call from SetUp after ListFolderTest::SetUp.
    void SetUpTextsAndUsers(const std::map<uint32_t, std::string>& texts, const std::map<int, std::string>& messages)
    {
        CloseTextStore();
        WriteProgramStrings([&](ResourceModuleWriter& strings) {
            for (const auto& [number, text] : texts) strings.AddString(number, text);
        });
        // A fatal assertion inside the helper returns only from the helper, so its failure has to
        // be asked for here.
        if (HasFatalFailure()) return;
        std::string error;
        MessageFileWriter writer;
        for (const auto& [number, text] : messages) ASSERT_TRUE(writer.Add(number, text, &error)) << error;
        std::string bytes;
        ASSERT_TRUE(writer.Build("list test messages\r\n", &bytes, &error)) << error;
        ASSERT_TRUE(WriteBinaryFile(ProgramPath(kMessageFile), bytes, &error)) << error;
        ASSERT_EQ(OpenTextStore(), 0);
        AddUser("ANNE");
        AddUser("BOB");
    }
    void TearDown() override
    {
        // A test may have ended as another user; the base class teardown should run as MASTER.
        std::strcpy(CurrentUserId, "MASTER");
        ListFolderTest::TearDown();
    }

    void AddUser(const char* name)
    {
        ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        ASSERT_EQ(GetUserFileRecord(kUsersFile, "MASTER", kUserRecordKind, kNoLock, nullptr), 0);
        // Works on a copy, so the shared buffer keeps the record as read. Apart from the name, the
        // new user takes over the fields of MASTER, rights included.
        UserFileRecord user = UserRecordBuffer;
        CopyTextField(user.user.name, sizeof user.user.name, name);
        char key[256] = {};
        uint32_t length = kUserFileRecordSize;
        ASSERT_EQ(InsertRecord(kUsersFile, &user, &length, key, 0, Main()), 0);
        CloseDataFile(kUsersFile, Main());
    }
    static void As(const char* user) { std::strcpy(CurrentUserId, user); }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes_) texts.push_back(box.text);
        return texts;
    }
};

}  // namespace list_test
