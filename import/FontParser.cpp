#include "import/FontParser.h"
