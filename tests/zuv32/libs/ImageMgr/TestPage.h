#pragma once
#include "tests/support/SurfacePage.h"  // moved; include the new path
