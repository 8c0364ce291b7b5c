#pragma once
#include "tests/support/WavFile.h"  // moved; include the new path
