#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The one way the plug-in writes a file. A stream can report success after a short write (a full
// disk, a file-size limit) and a rename then puts the short file in place of a whole one, so here
// the bytes go to a temporary file beside the target, every write, the flush to the disk (fsync)
// and the written size are checked, and only then is the temporary file renamed over the target.
// On any failure the target is as it was and no temporary file is left behind; a write killed
// before its end leaves its temporary file, which removeAbandonedTemporaries takes later.
namespace VerifiedFile
{
struct Options
{
    // False: the file is only created; whatever exists at the path (also a dangling link) is left
    // alone and the write fails. Links are not followed then.
    bool replaceExisting = true;
    // Permission bits of a newly created file; below zero, 0666 less the process's umask. A file
    // that is replaced keeps its own mode, and its owner and group as far as the process may set
    // them.
    int newFileMode = -1;
    // False: the bytes are not flushed to the disk before the rename, for a caller that writes many
    // new files and then flushes them all at once (syncFileSystemOf). Every write and the size are
    // still checked.
    bool flushEach = true;
    // False: the write never reaches past a link at the target. A link found there fails it
    // (EINVAL), as any entry that is no regular file does; one put there meanwhile is replaced by
    // the file. For a file that must stay inside its folder.
    bool followLinks = true;
};

// Writes `bytes` to `target`. A symbolic link at the target is written through (unless followLinks
// is false): the file it leads to (created when missing) gets the bytes and the link stays a link.
// True when the file now holds exactly the bytes; on false, errno tells why (ENOSPC, EFBIG, EEXIST,
// ENAMETOOLONG, ...).
bool write(const juce::File& target, const void* bytes, size_t numBytes, const Options& options = {});
bool write(const juce::File& target, const juce::MemoryBlock& bytes, const Options& options = {});

// The same into the folder that `folder` holds (a descriptor, also one opened with O_PATH), for a
// caller that reached the folder itself: the file there named `name` (one name, as bytes) gets the
// bytes. A link at that name is never written through, as with followLinks false.
bool writeInto(int folder, const std::string& name, const void* bytes, size_t numBytes,
               const Options& options = {});

// The folder `below` (a relative path of '/'-separated names, as bytes) inside the folder that
// `top` holds, reached one name at a time without following a link, so that no link anywhere below
// `top`, also one put there meanwhile, leads elsewhere; `top` itself when `below` is empty. With
// `create`, each missing folder on the way is made (0777 less the umask), also when another
// process makes it at the same time. A descriptor (O_PATH) for the caller to close, or -1 with
// errno: ENOTDIR when a link or anything but a folder is in the way, ENOENT for a missing one.
int openFolderBelow(int top, const std::string& below, bool create);

// The text in UTF-8 without byte-order mark, written as it is.
bool writeText(const juce::File& target, const juce::String& text, const Options& options = {});

// The text in UTF-8 with every line ended by CR LF (also lines that ended in a bare LF), as the
// framework's text writing with a "\r\n" line feed makes it.
bool writeTextWithCrLf(const juce::File& target, const juce::String& text, const Options& options = {});

// Flushes everything written to the file system that holds `folder` to the disk. True when it
// succeeded.
bool syncFileSystemOf(const juce::File& folder);

// Where a write to `target` lands: the file at the end of any chain of links (also when that file
// does not exist yet), or `target` itself when it is no link. Empty when the chain loops or is
// too long. The path's own bytes: a link's target or a folder's name need not be UTF-8, and the
// file written must be the one they name.
std::string resolvedPath(const juce::File& target);

// The temporary files are hidden files beside the target, named by this prefix and 1 to 16
// lower-case hexadecimal digits. Any other name that starts with the prefix is someone else's (a
// user may save a preset as ".quendel-write-mine.quendel") and is never removed.
inline constexpr const char* temporaryPrefix = ".quendel-write-";

// Removes from `folder` the temporary files that writes left when they were killed (kill -9, a
// crash, a power cut) and returns how many. A write holds a lock on its temporary file from its
// creation to its rename, so a file that another instance or process is still writing is never
// taken; a file is also left while it was written to in the last abandonedAfterSeconds (a writer on
// another machine whose locks do not reach here: a network folder mounted without them), and on a
// file system that keeps no locks. Short, so that a host started again soon after a crash still
// clears what the crash left; a writer that loses its file anyway fails its rename and says so.
// Looks at the first maxEntriesLookedAt entries of the folder. Every successful write runs it on
// the folder it wrote into. The folder's path is resolved once (a link on the way is followed):
// the listing and every removal happen in the folder so opened, whatever is renamed meanwhile.
int removeAbandonedTemporaries(const juce::File& folder);
inline constexpr int abandonedAfterSeconds = 10;
inline constexpr int maxEntriesLookedAt = 20000;

// The same for the folder `below` inside the folder that `top` holds, reached as openFolderBelow
// does: a link anywhere below `top`, also one put there meanwhile, leaves everything where it leads
// untouched. 0 when there is no such folder.
int removeAbandonedTemporariesBelow(int top, const std::string& below);
} // namespace VerifiedFile
