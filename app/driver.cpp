#include "app/driver.h"

#include <clocale>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>
#include <boost/format.hpp>

#include "app/command_line.h"
#include "app/invalid_parameter.h"
#include "app/run_ending.h"
#include "logging/log_message.h"
#include "logging/log_options.h"
#include "logging/logger.h"
#include "logging/logger_control.h"
#include "winutil/critical_section.h"
#include "winutil/error_message.h"
#include "winutil/text_encoding.h"

namespace {

constexpr wchar_t kMainContext[] = L"main";
constexpr wchar_t kUnknownExceptionPrefix[] = L"Exception 1d: ";
constexpr wchar_t kUnknownExceptionMessage[] = L"Exception 1d: an exception of an unknown type";

// A narrow text of Windows code is in the ANSI code page.
std::wstring NarrowTextMessage(const char* text) {
    if (text == nullptr) {
        return std::wstring(kUnknownExceptionPrefix) + L"(null)";
    }
    std::wstring wide;
    if (MultiByteToWide(text, CP_ACP, /*strict=*/false, wide) != ERROR_SUCCESS) {
        return kUnknownExceptionMessage;  // the text is too long to convert at all
    }
    return kUnknownExceptionPrefix + wide;
}

// Each byte taken as a signed 8-bit value and extended to 16 bits, with no code page: ASCII
// keeps its value and 0x80 to 0xFF become U+FF80 to U+FFFF.
std::wstring WidenBytes(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text) {
        wide.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
    }
    return wide;
}

// What a run has reached, kept for its exception handlers.
struct RunProgress {
    DWORD status = ERROR_SUCCESS;  // the load error, or the function's result once it returned
    bool converted = false;        // the function has returned
};

// An exception ended the run before it chose its exit code. Until the function has returned,
// a status of 0 would tell the caller that the target was written, so it becomes 1627.
int ExitCodeAfterException(const RunProgress& progress) noexcept {
    if (progress.status == ERROR_SUCCESS && !progress.converted) {
        return ERROR_FUNCTION_FAILED;
    }
    return static_cast<int>(progress.status);
}

// Formatting and submitting the handler's message can run out of memory, the likeliest
// reason an exception arose at all; the run must still reach its single exit, so nothing
// that happens while the message is made may leave here.
template <typename MakeMessage>
void LogException(MakeMessage makeMessage) noexcept {
    try {
        LogMessage(LogLevel::Error, kMainContext, makeMessage());
    } catch (...) {  // NOLINT(bugprone-empty-catch): the entry is lost, the run goes on
    }
}

// Everything of a run from installing the invalid-parameter handler to logging the outcome,
// inside the handlers of RunConverter; `progress` keeps what was reached when an exception
// leaves.
int RunGuardedSteps(int argc, const wchar_t* const* argv, const DriverSteps& steps,
                    RunProgress& progress) {
    _set_invalid_parameter_handler(InvalidParameterHandler);
    _wsetlocale(LC_ALL, L"");
    steps.startLogger();  // without a logger the run does the same work, silently
    // Each setting is changed in a hold of LoggerLock of its own, as the tool's design fixes
    // it. The lock makes each change whole for every thread that reads the settings under it
    // (submitters read MinimumLevel, the writer DefaultOutputs for each entry). Between the two
    // holds another thread could see the new level with the old outputs; none can yet, since
    // nothing is queued and the library that might start threads is not loaded.
    {
        CriticalSectionGuard lock(LoggerLock());
        TheLogger().MinimumLevel = LogLevel::Debug;
    }
    {
        CriticalSectionGuard lock(LoggerLock());
        TheLogger().DefaultOutputs = OutputConsole | OutputFile;
    }

    std::wstring source;
    std::wstring target;
    if (ParseCommandLine(argc, argv, source, target) != 0) {
        LogMessage(LogLevel::Error, kMainContext,
                   L"Incorrect command line parameters (expected: source target)");
        return ERROR_INVALID_PARAMETER;
    }

    progress.status = steps.loadLibrary();
    if (progress.status != ERROR_SUCCESS) {
        LogMessage(LogLevel::Error, kMainContext,
                   L"LoadLibrary failed with: " + steps.errorText(progress.status));
        return static_cast<int>(progress.status);
    }
    if (!steps.findFunction()) {
        LogMessage(LogLevel::Error, kMainContext, L"Function ConvertEnergyDossier not found");
        return ERROR_PROC_NOT_FOUND;
    }

    progress.status = steps.convert(source, target);
    progress.converted = true;
    if (progress.status != ERROR_SUCCESS) {
        LogMessage(LogLevel::Error, kMainContext,
                   L"ConvertEnergyDossier failed with: " + steps.errorText(progress.status));
        return static_cast<int>(progress.status);
    }
    LogMessage(LogLevel::Info, kMainContext, L"Finished successfully");
    return 0;
}

}  // namespace

DriverSteps RealDriverSteps(EnergyLibrary& library) {
    DriverSteps steps;
    steps.startLogger = [] { return StartLogger(); };
    steps.stopLogger = [] { StopLogger(); };
    steps.endingBegins = [](DWORD exitCode) {
        // A crash or a console control event under way decides instead, once it has ended.
        if (!ClaimEnding(EndingKind::RunsOwn, exitCode, kWriterStopWaitMs)) {
            AwaitEndingUnderWay();
        }
    };
    steps.loadLibrary = [&library] { return library.Load(); };
    steps.findFunction = [&library] { return library.FindFunction(); };
    steps.convert = [&library](const std::wstring& source, const std::wstring& target) {
        return library.Convert(source, target);
    };
    steps.errorText = [](DWORD code) { return GetErrorMessage(code); };
    return steps;
}

int RunConverter(int argc, const wchar_t* const* argv, const DriverSteps& steps) {
    RunProgress progress;
    int exitCode = 0;
    // Every exception raised through boost::throw_exception is a Boost and a standard
    // exception at once; the Boost handler comes first, so such an exception goes there.
    try {
        exitCode = RunGuardedSteps(argc, argv, steps, progress);
    } catch (const wchar_t* text) {
        exitCode = ExitCodeAfterException(progress);
        LogException([text] {
            return (boost::wformat(L"Exception 1a: %s") % (text != nullptr ? text : L"(null)"))
                .str();
        });
    } catch (const boost::exception& e) {
        exitCode = ExitCodeAfterException(progress);
        LogException([&e] {
            return (boost::wformat(L"Exception 1b: %s") %
                    WidenBytes(boost::diagnostic_information(e)))
                .str();
        });
    } catch (const std::exception& e) {
        exitCode = ExitCodeAfterException(progress);
        LogException([&e] { return (boost::wformat(L"Exception 1c: %s") % e.what()).str(); });
    } catch (const char* text) {
        // A narrow text is the likeliest type a library throws besides the three above; its
        // words tell what went wrong.
        exitCode = ExitCodeAfterException(progress);
        LogException([text] { return NarrowTextMessage(text); });
    } catch (...) {
        // Any other type carries no text to show, but without this the runtime's terminate
        // would end the process with a code a script reads as a Win32 error, nothing logged
        // and the queue lost. Structured exceptions of the system are not C++ exceptions and
        // never arrive here: an access violation still ends the process with its own code.
        exitCode = ExitCodeAfterException(progress);
        LogException([] { return std::wstring(kUnknownExceptionMessage); });
    }
    if (steps.endingBegins) {
        steps.endingBegins(static_cast<DWORD>(exitCode));
    }
    // Queuing the stop request allocates; running out of memory there loses what the writer
    // has not written yet, but must not end the process through an escaping exception.
    try {
        steps.stopLogger();
    } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch): the exit code stands
    }
    return exitCode;
}
