#pragma once
// Data files of the main table opened for one piece of work and closed at its
// end; nested opens only count, so files a window keeps open stay open.

#include <initializer_list>
#include <vector>

#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"

class OpenFiles {
 public:
    explicit OpenFiles(std::initializer_list<DataFileNumber> files)
    {
        for (DataFileNumber file : files) {
            const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
            if (OpenDataFile(file, 0, owner, 0, MainFileTable(), 0) != 0) {
                ok = false;
                return;
            }
            opened_.push_back(file);
        }
    }
    ~OpenFiles()
    {
        for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) CloseDataFile(*it, MainFileTable());
    }
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;

    bool ok = true;

 private:
    std::vector<DataFileNumber> opened_;
};
