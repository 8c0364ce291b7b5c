#pragma once
#include "tests/support/RecordingSprites.h"  // moved; include the new path
