#include "app/console_control.h"
#include "app/crash_exit.h"
#include "app/driver.h"
#include "app/energy_library.h"
#include "app/run_ending.h"
#include "logging/event_ids.h"
#include "winutil/library_search.h"
#include "winutil/windows_api.h"

// Generated from event_messages.mc; the table it describes is embedded in the exe.
#include "event_messages.h"

// The event viewer shows a record's text only when the table knows its id.
static_assert(MSG_ENTRY_ERROR == kErrorEventId);
static_assert(MSG_ENTRY_WARNING == kWarningEventId);
static_assert(MSG_ENTRY_INFORMATION == kInformationEventId);

namespace {

// System32 becomes the default search before the C runtime's start-up, which already loads
// libraries (winutil/library_search.cpp): the loader calls an exe's TLS callbacks once its
// imports are in, before its entry point.
void NTAPI SearchSystem32FromTheStart(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        SearchSystem32ByDefault();
    }
}

}  // namespace

// The callbacks lie in the sections .CRT$XLA to .CRT$XLZ, in the order of their names; the C
// runtime's own begin at .CRT$XLC.
#if defined(_MSC_VER)
#pragma comment(linker, "/INCLUDE:_tls_used")
#pragma comment(linker, "/INCLUDE:searchSystem32FromTheStart")
#pragma const_seg(".CRT$XLB")
extern "C" const PIMAGE_TLS_CALLBACK searchSystem32FromTheStart = &SearchSystem32FromTheStart;
#pragma const_seg()
#else
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK searchSystem32FromTheStart = &SearchSystem32FromTheStart;
#endif

int wmain(int argc, wchar_t** argv) {
    // Before anything else can crash.
    EndRunOnCrash();
    // Ctrl+C must not end a run with 0, as Wine's own handling does.
    EndRunOnConsoleControl();
    EnergyLibrary library;
    // Not returned: a crash or a console event under way may still decide the exit code.
    EndRunWith(static_cast<DWORD>(RunConverter(argc, argv, RealDriverSteps(library))));
}
