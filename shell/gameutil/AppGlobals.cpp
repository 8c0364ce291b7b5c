/*
 * Defines the storage behind the shared globals, with their starting values.
 */
#include "shell/gameutil/AppGlobals.h"

AppGlobals g_AppGlobals;
int g_nAvgCharWidth = 0;
char g_sDataPathSubName[255] = "Quorvane";
