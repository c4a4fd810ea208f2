// The names of a log's rotated copies: the copy a rotation makes and the search pattern that
// finds every copy, both made from the log path by one rule, stem.<middle>.extension.
#pragma once

#include <string>

#include "winutil/windows_api.h"

class RotatedCopyNames {
  public:
    // For C:\Tools\tool.exe.log: stem C:\Tools\tool.exe, extension log.
    explicit RotatedCopyNames(const std::wstring& logPath);

    // The copy a rotation at `localTime` moves the log to, beside it:
    // C:\Tools\tool.exe.2024-03-05 07-08-09-010.log.
    [[nodiscard]] std::wstring StampedPath(const SYSTEMTIME& localTime) const;
    // The wildcard that finds every copy beside the log, and any other file named alike:
    // C:\Tools\tool.exe.*.log.
    [[nodiscard]] std::wstring SearchPattern() const;

  private:
    std::wstring stem_;
    std::wstring extension_;
};

namespace details {

// The 23-character stamp of a rotated copy, e.g. 2024-03-05 07-08-09-010.
std::wstring FormatRotationTimestamp(const SYSTEMTIME& localTime);

}  // namespace details
