// A Win32 critical section (recursive by nature) and the scoped guard that is the only way
// our code enters it, so it is left on every way out, exceptions included.
#pragma once

#include "winutil/windows_api.h"

class CriticalSection {
  public:
    CriticalSection() noexcept { ::InitializeCriticalSection(&section_); }
    ~CriticalSection() { ::DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

  private:
    friend class CriticalSectionGuard;
    CRITICAL_SECTION section_;
};

class [[nodiscard]] CriticalSectionGuard {
  public:
    explicit CriticalSectionGuard(CriticalSection& section) noexcept : section_(section) {
        ::EnterCriticalSection(&section_.section_);
    }
    ~CriticalSectionGuard() { ::LeaveCriticalSection(&section_.section_); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

  private:
    CriticalSection& section_;
};
