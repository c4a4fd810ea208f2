// The one way into <windows.h>: every file of ours includes this header instead. The build
// sets the platform macros for every target (energyconv_options in the top CMakeLists.txt:
// the API in its wide form, lean, without the min/max macros, Windows 10 as the minimum), so
// the system's headers see the same ones whichever of them a file includes first.
#pragma once

#include <windows.h>
