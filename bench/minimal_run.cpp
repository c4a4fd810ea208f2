// The least a program can do to convert a dossier: load the library as the tool does, call
// its function with the two arguments, return the result. The whole-run figure compares the
// tool against it, so what the tool adds (its logger above all) shows.
#include "bench/plain_conversion.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return ERROR_INVALID_PARAMETER;
    }
    return static_cast<int>(ConvertPlainly(argv[1], argv[2]));
}
