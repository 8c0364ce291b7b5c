// The pages of shared libraries that only their loading read.
#pragma once

#include <cstddef>

namespace qwin {

// Lets go of the resident pages of the program's shared libraries that no
// write ever touched (code, read-only data, symbol tables): loading SDL and
// the libraries it needs reads tens of them for their relocations and start-up,
// and most are never read again. A page that is still used is read back
// from the page cache when next touched. Returns the kilobytes let go.
size_t ReleaseCleanLibraryPages();

}  // namespace qwin
