#include "logging/log_message.h"

#include <cstdint>
#include <memory>
#include <string>

#include "logging/log_entry.h"
#include "logging/logger.h"
#include "logging/split_user_name.h"
#include "winutil/critical_section.h"
#include "winutil/identity.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

void LogMessage(LogLevel level, std::wstring_view context, std::wstring_view message) {
    FILETIME time{};
    DWORD threadId = 0;
    std::wstring userDomain;
    std::wstring userName;
    {
        CriticalSectionGuard lock(LoggerLock());
        const Logger& logger = TheLogger();
        if (!logger.Running || level < logger.MinimumLevel) {
            return;
        }
        const std::uint32_t fields = logger.LineFields;
        if ((fields & LineTime) != 0) {
            ::GetSystemTimeAsFileTime(&time);
        }
        if ((fields & LineThreadId) != 0) {
            threadId = ::GetCurrentThreadId();
        }
        if ((fields & LineUser) != 0) {
            std::wstring name;
            if (GetCurrentUserName(name) == ERROR_SUCCESS) {
                SplitUserName(name, userDomain, userName);
            }
        }
    }

    // Outside LoggerLock from here on: Push takes the queue's mutex, and LogMessage never
    // holds both locks.
    PSID sid = nullptr;
    GetProcessUserSid(&sid);        // a failure leaves it null; the entry then carries no user
    UniqueCrtMemory sidOwner(sid);  // until the entry exists to own it

    auto entry = std::make_unique<LogEntry>();
    entry->Message.assign(message);
    entry->UserName = std::move(userName);
    entry->UserDomain = std::move(userDomain);
    entry->Context.assign(context);
    entry->ThreadId = threadId;
    entry->Time = time;
    entry->Level = level;
    entry->Outputs = UseDefaultOutputs;
    entry->Sid = sidOwner.release();
    TheLogger().Queue.Push(std::move(entry));
}
