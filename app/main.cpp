#include "app/driver.h"
#include "app/energy_library.h"

int wmain(int argc, wchar_t** argv) {
    EnergyLibrary library;
    return RunConverter(argc, argv, RealDriverSteps(library));
}
