// BSTR strings: a 32-bit byte length before the UTF-16 text and a NUL after
// it; the BSTR points at the text. Tested by tests/platform/BstrTest.cpp.
#pragma once

#include "xlsxfilter.h"
