#include "logging/log_file.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "logging/log_byte_order_mark.h"
#include "logging/log_rotation_lock.h"
#include "logging/rotated_copy_names.h"
#include "winutil/critical_section.h"
#include "winutil/file_system.h"
#include "winutil/no_destructor.h"
#include "winutil/path_helpers.h"

namespace {

// More copies than this start a pruning, which keeps the newest `kCopiesKept`.
constexpr size_t kCopiesBeforePruning = 4;
constexpr size_t kCopiesKept = 3;

std::atomic<details::RotationClock> rotationClock{&::GetLocalTime};
std::atomic<details::LogWriteFunction> logWrite{&::WriteFile};

// The log whose end this process knows to be a whole line: the one it last wrote a whole line
// to. Any other log, and this one after a write of its own came up short, may end in the
// fragment of a line cut short (a full disk, a process killed during its write), so its end
// is read once before the next line goes in. Kept for the life of the process: the writer may
// still be at work while the process exits (logger.cpp says why).
struct WholeLineEnd {
    CriticalSection lock;
    std::wstring logPath;
};
NoDestructor<WholeLineEnd> wholeLineEnd;

bool EndKnownWhole(const std::wstring& logPath) {
    CriticalSectionGuard guard(wholeLineEnd->lock);
    return wholeLineEnd->logPath == logPath;
}

void SetEndKnownWhole(const std::wstring& logPath, bool whole) {
    CriticalSectionGuard guard(wholeLineEnd->lock);
    if (whole) {
        wholeLineEnd->logPath = logPath;
    } else {
        wholeLineEnd->logPath.clear();
    }
}

// Whether the log of `size` bytes, an even number, ends where a line may start: after a CR LF,
// or after the byte-order mark alone. The append handle cannot read, so the end is read
// through a handle of its own; a log that cannot be read (another program holds it without
// read sharing) is taken to end well, since a guess must not put blank lines into a sound log.
bool EndsWithWholeLine(const std::wstring& logPath, ULONGLONG size) {
    static constexpr unsigned char kLineBreak[] = {'\r', 0, '\n', 0};
    UniqueFileHandle file;
    if (CreateFileAPIWrapper(file.put(), GENERIC_READ, kLogFileSharing, nullptr, OPEN_EXISTING, 0,
                             nullptr, /*notFoundIsSuccess=*/true, /*logErrors=*/false,
                             /*logNotFound=*/false, /*created=*/nullptr,
                             logPath) != ERROR_SUCCESS ||
        !file) {
        return true;
    }
    const bool markAlone = size == sizeof kLogByteOrderMark;
    const DWORD tail = markAlone ? sizeof kLogByteOrderMark : sizeof kLineBreak;
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<LONGLONG>(size - tail);
    unsigned char bytes[sizeof kLineBreak] = {};
    DWORD read = 0;
    if (!::SetFilePointerEx(file.get(), offset, nullptr, FILE_BEGIN) ||
        !::ReadFile(file.get(), bytes, tail, &read, nullptr) || read != tail) {
        return true;
    }
    return std::memcmp(bytes, markAlone ? kLogByteOrderMark : kLineBreak, tail) == 0;
}

// What goes into the log ahead of the next line, for a log of `size` bytes (not 0), so that
// the line starts on a line of its own and on a UTF-16 unit's boundary.
std::string_view LeadBeforeLine(const std::wstring& logPath, ULONGLONG size) {
    // A line break, and the zero byte that completes a unit cut in half before it.
    static constexpr char kLead[] = {0, '\r', 0, '\n', 0};
    const std::string_view lead(kLead, sizeof kLead);
    if (size % 2 != 0) {
        // Cut inside a unit (a write cut short, a file of one or three bytes): whatever this
        // process wrote, a reader sees the rest of the file shifted by a byte without it.
        return lead;
    }
    if (EndKnownWhole(logPath) || EndsWithWholeLine(logPath, size)) {
        return {};
    }
    return lead.substr(1);
}

// NOLINTBEGIN(readability-identifier-naming): fields named as documented
struct RotatedLogFile {
    std::wstring Path;
    FILETIME LastWriteTime;
};
// NOLINTEND(readability-identifier-naming)

DWORD TryOpenLogFile(const std::wstring& logPath, HANDLE* handle) {
    return CreateFileAPIWrapper(handle, kLogFileAccess, kLogFileSharing, nullptr, OPEN_ALWAYS, 0,
                                nullptr, /*notFoundIsSuccess=*/false, /*logErrors=*/false,
                                /*logNotFound=*/false, /*created=*/nullptr, logPath);
}

// Renames the file that `file` has open to `copyPath` (long-path form), never over an
// existing file.
void RenameOpenFile(HANDLE file, const std::wstring& copyPath) {
    const size_t nameBytes = copyPath.size() * sizeof(wchar_t);
    // The name is read up to its terminating null as well as by its length, so both are there.
    std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes +
                                  sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, copyPath.c_str(), nameBytes);
    ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

// Renames the log to `copyPath` when the file at `logPath` is larger than `maxLogFileSize`,
// and renames exactly the file it measured. The writer's own size test was made on a handle
// that is closed by now: meanwhile another process sharing the log may have rotated it and
// started a fresh one, and renaming by path would then move that fresh file aside, a copy
// of a few lines that would push a full copy out at the next pruning. On Windows the rename
// through the handle that was measured is exact by itself; the lock makes it exact under Wine,
// which renames through a handle by the name the file was opened under.
void RenameIfStillFull(const std::wstring& logPath, const std::wstring& copyPath,
                       std::uint32_t maxLogFileSize) {
    const LogRotationLock lock(logPath);
    UniqueFileHandle file;
    // A program that holds the log without delete sharing makes this open fail; a rename
    // could not have succeeded either, and the full file stays for a later entry.
    if (CreateFileAPIWrapper(file.put(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                             kLogFileSharing, nullptr, OPEN_EXISTING, 0, nullptr,
                             /*notFoundIsSuccess=*/true, /*logErrors=*/false,
                             /*logNotFound=*/false, /*created=*/nullptr,
                             logPath) != ERROR_SUCCESS ||
        !file) {
        return;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) ||
        static_cast<ULONGLONG>(size.QuadPart) <= maxLogFileSize) {
        return;
    }
    RenameOpenFile(file.get(), copyPath);
}

// Deletes all but the newest copies (by last-write time) of the log once more than
// kCopiesBeforePruning match its search pattern.
void PruneRotatedLogFiles(const std::wstring& logPath) {
    const std::wstring directory = GetDirectoryFromPath(logPath);
    const std::wstring pattern = RotatedCopyNames(logPath).SearchPattern();

    std::vector<RotatedLogFile> copies;
    {
        WIN32_FIND_DATAW found;
        UniqueFindHandle search;
        if (FindFirstFileAPIWrapper(search.put(), &found, /*notFoundIsSuccess=*/true,
                                    /*logErrors=*/false, pattern) != ERROR_SUCCESS ||
            !search) {
            return;
        }
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L".." ||
                (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                continue;
            }
            // Without a folder in the log path the search ran in the current directory, and
            // so does the deletion.
            copies.push_back(
                {directory.empty() ? name : directory + L"\\" + name, found.ftLastWriteTime});
        } while (::FindNextFileW(search.get(), &found));
    }

    if (copies.size() <= kCopiesBeforePruning) {
        return;
    }
    std::sort(copies.begin(), copies.end(), [](const RotatedLogFile& a, const RotatedLogFile& b) {
        return ::CompareFileTime(&a.LastWriteTime, &b.LastWriteTime) > 0;
    });
    for (size_t i = kCopiesKept; i < copies.size(); ++i) {
        std::wstring path = copies[i].Path;
        AddLongPathPrefix(&path);
        // A copy in use or protected stays; the others still go.
        ::DeleteFileW(path.c_str());
    }
}

}  // namespace

UniqueFileHandle OpenLogFile(const std::wstring& logPath) {
    UniqueFileHandle file;
    DWORD error = TryOpenLogFile(logPath, file.put());
    if (error == ERROR_PATH_NOT_FOUND) {
        if (CreateDirectoryRecursive(/*logErrors=*/false, /*logInfo=*/false,
                                     GetDirectoryFromPath(logPath)) != ERROR_SUCCESS) {
            return UniqueFileHandle();
        }
        error = TryOpenLogFile(logPath, file.put());
    }
    if (error != ERROR_SUCCESS) {
        return UniqueFileHandle();
    }
    return file;
}

void AppendLogLine(const std::wstring& line, const std::wstring& logPath,
                   std::uint32_t maxLogFileSize) {
    UniqueFileHandle file = OpenLogFile(logPath);
    if (!file) {
        return;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) {
        return;
    }
    // Only a file already larger than the maximum rotates, so the line that set it off is the
    // first line of the new file.
    if (static_cast<ULONGLONG>(size.QuadPart) > maxLogFileSize) {
        file = RotateLogFile(std::move(file), logPath, maxLogFileSize);
        if (!file || !::GetFileSizeEx(file.get(), &size)) {
            return;
        }
    }
    const details::LogWriteFunction write = logWrite.load();
    DWORD written = 0;
    bool whole = true;
    std::string_view lead;
    if (size.QuadPart == 0) {
        whole = write(file.get(), kLogByteOrderMark, sizeof kLogByteOrderMark, &written, nullptr) &&
                written == sizeof kLogByteOrderMark;
    } else {
        lead = LeadBeforeLine(logPath, static_cast<ULONGLONG>(size.QuadPart));
    }
    // Redundant on the append-only handle, whose writes land at the end by themselves, but
    // kept: a handle that cannot even be positioned gives up its line before it is written.
    if (!::SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_END)) {
        return;
    }
    // One write for the whole line, so a reader or another writer never sees part of it.
    std::string withLead;
    const void* data = line.data();
    DWORD bytes = static_cast<DWORD>(line.size() * sizeof(wchar_t));
    if (!lead.empty()) {
        withLead.reserve(lead.size() + bytes);
        withLead.append(lead);
        withLead.append(reinterpret_cast<const char*>(line.data()), bytes);
        data = withLead.data();
        bytes = static_cast<DWORD>(withLead.size());
    }
    whole = write(file.get(), data, bytes, &written, nullptr) && written == bytes && whole;
    SetEndKnownWhole(logPath, whole);
}

UniqueFileHandle RotateLogFile(UniqueFileHandle logFile, const std::wstring& logPath,
                               std::uint32_t maxLogFileSize) {
    logFile.reset();

    SYSTEMTIME now{};
    rotationClock.load()(&now);
    std::wstring copyPath = RotatedCopyNames(logPath).StampedPath(now);
    // The long-path form, as for the open and the deletions: with a plain name a long log path
    // could never be renamed, and the log would grow without bound.
    AddLongPathPrefix(&copyPath);
    // Never over an existing copy: two rotations within one millisecond (two processes on one
    // log, or a small maximum) would otherwise lose the first copy's lines. A failed rename
    // (that, or the file held open without delete sharing) leaves the full file in place; the
    // reopen below then gets it back and a later entry rotates it under a later stamp.
    RenameIfStillFull(logPath, copyPath, maxLogFileSize);

    UniqueFileHandle reopened = OpenLogFile(logPath);
    PruneRotatedLogFiles(logPath);
    return reopened;
}

void details::SetRotationClock(RotationClock clock) noexcept {
    rotationClock.store(clock != nullptr ? clock : &::GetLocalTime);
}

void details::SetLogWriteFunction(LogWriteFunction function) noexcept {
    logWrite.store(function != nullptr ? function : &::WriteFile);
}
