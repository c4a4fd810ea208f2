#include "tests/support/started_logger.h"

#include <gtest/gtest.h>

#include "logging/logger.h"
#include "logging/logger_control.h"
#include "winutil/unique_handle.h"

StartedLogger::StartedLogger(std::uint32_t defaultOutputs, const std::wstring& logName)
    : logPath_(dir_ / logName) {
    {
        CriticalSectionGuard lock(LoggerLock());
        Logger& logger = TheLogger();
        logger.LogFilePath = logPath_;
        logger.MinimumLevel = LogLevel::Debug;
        logger.DefaultOutputs = defaultOutputs;
    }
    EXPECT_EQ(StartLogger(), 0u);
}

StartedLogger::~StartedLogger() {
    StopLogger();
}

std::wstring ReadLogText(const std::wstring& path) {
    return Utf16LeToWide(ReadFileBytes(path));
}

std::vector<std::wstring> ReadLogLines(const std::wstring& path) {
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size() % 2, 0u) << "odd file size";
    std::wstring text = Utf16LeToWide(bytes);
    std::vector<std::wstring> lines;
    if (text.empty()) {
        return lines;
    }
    EXPECT_EQ(text[0], L'\xFEFF') << "no byte-order mark";
    if (text[0] == L'\xFEFF') {
        text.erase(0, 1);
    }
    EXPECT_EQ(text.find(L'\xFEFF'), std::wstring::npos) << "a second byte-order mark";
    EXPECT_TRUE(text.ends_with(L"\r\n")) << "the last line is not whole";
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::wstring FieldsAfter(const std::wstring& line, int fields) {
    size_t position = 0;
    for (int i = 0; i < fields; ++i) {
        position = line.find(L',', position);
        if (position == std::wstring::npos) {
            return {};
        }
        ++position;
    }
    return line.substr(position);
}

std::vector<std::wstring> RotatedCopies(const TempDir& dir) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFindHandle search(::FindFirstFileW((dir / L"tool.exe.*.log").c_str(), &data));
    if (search) {
        do {
            names.push_back(data.cFileName);
        } while (::FindNextFileW(search.get(), &data));
    }
    return names;
}
