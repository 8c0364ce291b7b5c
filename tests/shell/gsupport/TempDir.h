#pragma once
#include "tests/support/TempDir.h"  // moved; include the new path
