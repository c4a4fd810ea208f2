#include "tests/support/common/child_process.h"

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>

#include "tests/support/common/file_io.h"
#include "tests/support/common/temp_dir.h"
#include "winutil/critical_section.h"
#include "winutil/no_destructor.h"
#include "winutil/unique_handle.h"

namespace {

// Starts in all of a start that Wine failed before the program ran.
constexpr int kStartAttempts = 4;
constexpr DWORD kStartRetryPauseMs = 500;

std::atomic<details::CreateProcessFunction> createProcess{&::CreateProcessW};

// Held around each process start, so that this process starts one child at a time. Under
// Wine a child started while another thread starts one can inherit the other's connection
// to the Wine server; when that other start then fails, it is not seen to have failed until
// the child holding the connection has ended, and CreateProcessW waits that long. Started
// one at a time, a failed start fails at once, and is tried again below.
CriticalSection& ProcessStartLock() {
    static NoDestructor<CriticalSection> lock;
    return *lock;
}

// Environment block of the test, with the overrides applied; sorted case-insensitively as
// Windows expects.
std::wstring BuildEnvironment(const ChildOptions& options) {
    struct CaseInsensitiveLess {
        bool operator()(const std::wstring& a, const std::wstring& b) const {
            return _wcsicmp(a.c_str(), b.c_str()) < 0;
        }
    };
    std::map<std::wstring, std::wstring, CaseInsensitiveLess> variables;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            std::wstring entry(p);
            const size_t equals = entry.find(L'=', 1);  // names like "=C:" start with '='
            if (equals != std::wstring::npos) {
                variables[entry.substr(0, equals)] = entry.substr(equals + 1);
            }
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : options.environment) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::wstring result;
    for (const auto& [name, value] : variables) {
        result.append(name).append(L"=").append(value);
        result.push_back(L'\0');
    }
    result.push_back(L'\0');
    return result;
}

UniqueFileHandle CreateInheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return UniqueFileHandle(::CreateFileW(path.c_str(), access,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    for (auto it = argument.begin();; ++it) {
        size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(*it);
    }
    quoted.push_back(L'"');
    return quoted;
}

void details::SetCreateProcessFunction(CreateProcessFunction function) noexcept {
    createProcess = function != nullptr ? function : &::CreateProcessW;
}

DWORD StartChild(const std::wstring& exe, const std::vector<std::wstring>& args,
                 const StandardHandles& handles, const ChildOptions& options, StartedChild& child) {
    std::wstring commandLine = QuoteArgument(exe);
    for (const std::wstring& arg : args) {
        commandLine += L" " + QuoteArgument(arg);
    }
    std::wstring environment = BuildEnvironment(options);
    UniqueFileHandle nul;
    if (!handles.input || !handles.output || !handles.error) {
        nul = CreateInheritableFile(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        if (!nul) {
            return ::GetLastError();
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles.input ? handles.input : nul.get();
    startup.hStdOutput = handles.output ? handles.output : nul.get();
    startup.hStdError = handles.error ? handles.error : nul.get();
    // Wine now and then fails to create a process under heavy load (ERROR_INTERNAL_ERROR) before
    // the program runs; that start, and only that, is tried again.
    for (int attempt = 1;; ++attempt) {
        PROCESS_INFORMATION process{};
        std::wstring mutableCommandLine = commandLine;
        BOOL created = FALSE;
        DWORD error = ERROR_SUCCESS;
        {
            const CriticalSectionGuard oneStartAtATime(ProcessStartLock());
            child.startedAt = std::chrono::steady_clock::now();
            created = createProcess.load()(
                exe.c_str(), mutableCommandLine.data(), nullptr, nullptr, TRUE,
                CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(),
                &startup, &process);
            error = ::GetLastError();
        }
        if (created) {
            child.process.reset(process.hProcess);
            const UniqueHandle thread(process.hThread);
            return ERROR_SUCCESS;
        }
        if (error != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
            return error;
        }
        ::Sleep(kStartRetryPauseMs);
    }
}

ChildResult RunChild(const std::wstring& exe, const std::vector<std::wstring>& args,
                     const ChildOptions& options) {
    TempDir outputs;
    const std::wstring outPath = options.discardOutput ? L"NUL" : outputs / L"stdout";
    const std::wstring errPath = options.discardOutput ? L"NUL" : outputs / L"stderr";
    const DWORD outputDisposition = options.discardOutput ? OPEN_EXISTING : CREATE_ALWAYS;

    ChildResult result;
    {
        const UniqueFileHandle in = CreateInheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
        const UniqueFileHandle out =
            CreateInheritableFile(outPath, GENERIC_WRITE, outputDisposition);
        const UniqueFileHandle err =
            CreateInheritableFile(errPath, GENERIC_WRITE, outputDisposition);
        if (!in || !out || !err) {
            throw std::runtime_error("cannot create the child's standard handles");
        }
        StartedChild child;
        const DWORD error = StartChild(exe, args, {in.get(), out.get(), err.get()}, options, child);
        if (error != ERROR_SUCCESS) {
            throw std::runtime_error("CreateProcessW failed with " + std::to_string(error));
        }
        if (::WaitForSingleObject(child.process.get(), options.timeoutMs) != WAIT_OBJECT_0) {
            ::TerminateProcess(child.process.get(), 0xDEAD);
            // The end of a terminated process is asynchronous; the result says timed out
            // either way, so a child that is slow to go does not hold the test.
            ::WaitForSingleObject(child.process.get(), kStepLimitMs);
            result.timedOut = true;
        }
        result.elapsedMs = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - child.startedAt)
                               .count();
        ::GetExitCodeProcess(child.process.get(), &result.exitCode);
    }
    if (!options.discardOutput) {
        result.stdOut = ReadFileBytes(outPath);
        result.stdErr = ReadFileBytes(errPath);
    }
    return result;
}
