#pragma once

#include <string>

// Swaps a folder for a link at the moment a listing of that folder starts, as another process
// could between a check of the folder and its listing. The listing functions (opendir, fdopendir)
// are defined in this test program, so the program's own code calls them instead of the C
// library's, and they call the library's after the swap.
namespace folderswap
{
// The next listing of the folder at `folder` (by its real path) first renames the folder to
// `movedTo` and puts a link to `linkTarget` in its place. One swap for each call.
void armAtListing(const std::string& folder, const std::string& movedTo, const std::string& linkTarget);

// True when the swap armed last has happened.
bool hasSwapped();

// No swap at any later listing.
void disarm();
} // namespace folderswap
