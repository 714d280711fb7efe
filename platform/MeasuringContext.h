// The GDI stand-in: a measuring device context and fonts over fontconfig
// and FreeType, declared in xlsxfilter.h. Contexts and fonts are objects of
// this unit, known by a registry, so a bad or stale handle fails cleanly.
// Tested by tests/platform/MeasuringContextTest.cpp.
#pragma once

#include <xlsxfilter.h>
