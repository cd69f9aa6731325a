#pragma once
// Keeps the pages of a benchmark's data files in memory while it lives, so that
// both sides of every figure read them from memory in every run. Reading a file
// through before each run is not enough on a host that pages out file pages
// gone unused for a few seconds (a DAMON "pageout" scheme): a scan then met
// part of its file on the disk, and whichever side met more of it lost. Locked
// pages are not paged out. A process that may not lock them (without the right
// to, past its locked-memory limit) keeps nothing, and Bytes() stays 0.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class PinnedFiles {
public:
    PinnedFiles() = default;
    PinnedFiles(const PinnedFiles&) = delete;
    PinnedFiles& operator=(const PinnedFiles&) = delete;
    ~PinnedFiles()
    {
        for (const auto& [base, length] : maps_) munmap(base, length);
    }

    // Maps the whole file and locks its pages, reading them in; false when the
    // file is empty, cannot be read or its pages cannot be locked.
    bool Pin(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat info {};
        void* base = MAP_FAILED;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
            base = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (base == MAP_FAILED) return false;
        const auto length = static_cast<std::size_t>(info.st_size);
        if (mlock(base, length) != 0) {
            munmap(base, length);
            return false;
        }
        maps_.emplace_back(base, length);
        bytes_ += length;
        return true;
    }

    // The bytes kept in memory: resident in the process's own count too.
    std::size_t Bytes() const { return bytes_; }

private:
    std::vector<std::pair<void*, std::size_t>> maps_;
    std::size_t bytes_ = 0;
};
