#include "app/console_control.h"
#include "app/crash_exit.h"
#include "app/driver.h"
#include "app/energy_library.h"
#include "app/run_ending.h"
#include "logging/event_ids.h"
#include "winutil/windows_api.h"

// Generated from event_messages.mc; the table it describes is embedded in the exe.
#include "event_messages.h"

// The event viewer shows a record's text only when the table knows its id.
static_assert(MSG_ENTRY_ERROR == kErrorEventId);
static_assert(MSG_ENTRY_WARNING == kWarningEventId);
static_assert(MSG_ENTRY_INFORMATION == kInformationEventId);

int wmain(int argc, wchar_t** argv) {
    // Before anything else can crash.
    EndRunOnCrash();
    // Ctrl+C must not end a run with 0, as Wine's own handling does.
    EndRunOnConsoleControl();
    EnergyLibrary library;
    // Not returned: a crash or a console event under way may still decide the exit code.
    EndRunWith(static_cast<DWORD>(RunConverter(argc, argv, RealDriverSteps(library))));
}
