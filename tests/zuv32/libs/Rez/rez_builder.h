#pragma once
#include "tests/support/RezBuilder.h"  // moved; include the new path
