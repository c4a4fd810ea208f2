#include "tests/support/common/log_wait.h"

#include <cstdint>
#include <string>

#include "tests/support/common/log_reader.h"
#include "tests/support/common/wait_limits.h"

namespace {

// The file's size, or UINT64_MAX while it cannot be read.
std::uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return UINT64_MAX;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

void WaitUntilLogHolds(const FailureReport& report, const std::wstring& path, size_t lines,
                       DWORD limitMs) {
    // The lines are counted only once the size has stood still between two looks: reading a
    // large log while the writer still appends to it would take the writer's time.
    const ULONGLONG deadline = ::GetTickCount64() + limitMs;
    std::uint64_t lastSize = UINT64_MAX;
    size_t held = 0;
    for (;;) {
        const std::uint64_t size = FileSize(path);
        if (size == lastSize && (held = CountLogLines(path)) >= lines) {
            return;
        }
        lastSize = size;
        if (::GetTickCount64() >= deadline) {
            FailHungWait(report, limitMs,
                         "the log to hold " + std::to_string(lines) + " lines (it held " +
                             std::to_string(held) + " when last counted)");
        }
        ::Sleep(kPollIntervalMs);
    }
}
