#pragma once
#include "tests/support/RezSample.h"  // moved; include the new path
