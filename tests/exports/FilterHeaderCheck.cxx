// The exported header as a C++ host includes it (with -I, so its macros
// are checked under the host's warnings, -Wold-style-cast among them).
#include "FilterHeaderCheck.c"
