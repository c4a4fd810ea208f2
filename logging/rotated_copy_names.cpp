#include "logging/rotated_copy_names.h"

#include <boost/format.hpp>

#include "winutil/path_helpers.h"

namespace {

// The one rule for every name of a copy: the search must find exactly what the rename makes,
// so a copy takes the log's own extension in both.
std::wstring JoinCopyName(const std::wstring& stem, const std::wstring& middle,
                          const std::wstring& extension) {
    return stem + L"." + middle + L"." + extension;
}

}  // namespace

RotatedCopyNames::RotatedCopyNames(const std::wstring& logPath)
    : stem_(GetPathWithoutExtension(logPath)), extension_(GetExtensionFromPath(logPath)) {}

std::wstring RotatedCopyNames::StampedPath(const SYSTEMTIME& localTime) const {
    return JoinCopyName(stem_, details::FormatRotationTimestamp(localTime), extension_);
}

std::wstring RotatedCopyNames::SearchPattern() const {
    return JoinCopyName(stem_, L"*", extension_);
}

std::wstring details::FormatRotationTimestamp(const SYSTEMTIME& localTime) {
    // The day of the week is left out: the stamp sorts as the times do.
    return (boost::wformat(L"%04d-%02d-%02d %02d-%02d-%02d-%03d") % localTime.wYear %
            localTime.wMonth % localTime.wDay % localTime.wHour % localTime.wMinute %
            localTime.wSecond % localTime.wMilliseconds)
        .str();
}
