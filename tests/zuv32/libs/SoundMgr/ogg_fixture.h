#pragma once
#include "tests/support/OggFile.h"  // moved; include the new path
