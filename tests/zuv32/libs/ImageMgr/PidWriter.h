#pragma once
#include "tests/support/PidWriter.h"  // moved; include the new path
