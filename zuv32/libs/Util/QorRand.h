// The game's one random generator: the classic C runtime's linear congruential
// rand() (RAND_MAX 32767), so a seed gives the same draws on every machine.
#pragma once

#define QOR_RAND_MAX 32767

void QorSrand(unsigned int seed);
int QorRand();
