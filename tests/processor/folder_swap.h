#pragma once

#include <string>

// Swaps a folder for a link at the moment a listing or an open of that folder starts, as another
// process could between a check of the folder and its use. The listing and open functions
// (opendir, fdopendir, open, openat and their 64-bit names) are defined in this test program, so
// the program's own code calls them instead of the C library's, and they call the library's after
// the swap.
namespace folderswap
{
// The next listing of the folder at `folder` (by its real path) first renames the folder to
// `movedTo` and puts a link to `linkTarget` in its place. One swap for each call.
void armAtListing(const std::string& folder, const std::string& movedTo, const std::string& linkTarget);

// The same at the next open of the folder, or of anything by a path through it, once the folder
// is there: an open made before it exists (to find whether it does) passes without a swap.
void armAtOpen(const std::string& folder, const std::string& movedTo, const std::string& linkTarget);

// True when the swap armed last has happened.
bool hasSwapped();

// No swap at any later listing or open.
void disarm();
} // namespace folderswap
