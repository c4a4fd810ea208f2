#include "app/invalid_parameter.h"

#include <boost/format.hpp>

#include "logging/log_message.h"

namespace {

const wchar_t* OrUnknown(const wchar_t* text) {
    return text != nullptr ? text : L"(unknown)";
}

}  // namespace

void __cdecl InvalidParameterHandler(const wchar_t* expression, const wchar_t* function,
                                     const wchar_t* file, unsigned int line,
                                     std::uintptr_t /*reserved*/) {
    // The runtime calls this from its own C code, which no exception may unwind through; a
    // report that cannot be built (out of memory) is dropped and the runtime goes on.
    try {
        LogMessage(LogLevel::Error, L"InvalidParameterHandler",
                   (boost::wformat(L"Invalid parameter detected in function %s, file %s, line: "
                                   L"%d. Expression: %s") %
                    OrUnknown(function) % OrUnknown(file) % line % OrUnknown(expression))
                       .str());
    } catch (...) {
    }
}
