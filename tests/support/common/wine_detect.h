#pragma once

// True when the process runs under Wine (ntdll exports wine_get_version there).
bool RunningUnderWine() noexcept;
