// The system calls that writing one entry must make, done alone: what the writer would cost
// if it had nothing to format and no entry to free.
#pragma once

#include <string>

#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

class WriterFloor {
  public:
    // `logPath` is a file of the floor's own; `line` is written for each entry.
    WriterFloor(std::wstring logPath, std::wstring line);

    // One Pop of a queue that is not empty: its mutex waited for and released to look, the
    // event reset, the mutex waited for and released again to unlink.
    void Pop() noexcept;
    // The conversions of the time text: UTC calendar time, local calendar time, local
    // file time for the offset, of a time taken once: the writer gets each entry's time with
    // the entry and reads no clock of its own.
    void TimeText() noexcept;
    // LoggerLock entered and left before the file step (the writer reads the entry's settings
    // under it) and again after it (the event step): the log file opened in its long-path form
    // with the logger's access and sharing, its size read, the end sought, the line written,
    // closed, outside the lock as the writer does it.
    void FileStep() noexcept;

    void All() noexcept {
        Pop();
        TimeText();
        FileStep();
    }

  private:
    UniqueHandle mutex_;
    UniqueHandle event_;
    FILETIME time_{};
    std::wstring logPath_;
    std::wstring line_;
};
