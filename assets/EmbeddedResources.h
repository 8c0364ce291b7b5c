// The archives and the start-up info linked into the executable.
#pragma once

// Installs the embedded table (MAIN and the other archives as REZFILE,
// STARTUP as QXFFILE) as the resources that FindResource searches.
extern "C" void TessInstallEmbeddedResources();
