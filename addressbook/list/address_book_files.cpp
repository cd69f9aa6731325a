/*
 * Opens and closes a fixed set of data files as one unit. Both functions walk the same array, so a
 * successful open is matched by one call to the close. After a failed open the files opened by
 * that call are already closed, and the caller must not close them again.
 */
#include "addressbook/list/address_book_files.h"

#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

namespace {

constexpr DataFileNumber kSavedDefinitionFile = 11;
constexpr DataFileNumber kLinkFile = 26;
// The order the files open in; a failure closes those before it.
constexpr DataFileNumber kAddressBookFiles[] = {kEntryFile,      kFieldValueFile, kNoteFile,
                                               kUsersFile,      kDefinitionFile, kDocumentFile,
                                               kSavedDefinitionFile, kLinkFile};

}  // namespace

int OpenAddressBookFiles()
{
    int opened = 0;
    for (DataFileNumber file : kAddressBookFiles) {
        const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
        if (OpenDataFile(file, 0, owner, 0, MainFileTable(), 0) != 0) {
            while (opened > 0) CloseDataFile(kAddressBookFiles[--opened], MainFileTable());
            return 1;
        }
        // Counts the successes and so is also the index just past the last open file: when the
        // third open fails it is 2, and the files at 1 and 0 are closed.
        ++opened;
    }
    return 0;
}

void CloseAddressBookFiles()
{
    for (DataFileNumber file : kAddressBookFiles) CloseDataFile(file, MainFileTable());
}
