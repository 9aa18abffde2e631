#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The factory bank's install into the preset folder: unpacked at the first start, and finished by
// a later start where an earlier one could not (a full disk, a crash, a kill). Files that exist are
// never overwritten, and presets deleted after a complete install never come back.
namespace FactoryBankInstall
{
// The hidden file in the preset folder that records the install: "installing" from before its
// first file until every preset is written and on the disk, "complete" after.
inline constexpr const char* markerName = ".quendel-factory-bank";

struct Request
{
    juce::File presetFolder;
    // The bank's text: a "programs" element whose children are presets with a "path" relative to
    // the preset folder.
    const void* bankData = nullptr;
    int bankSize = 0;
    // Whether the preset folder held no subfolder when the instance was created.
    bool presetFolderWasEmpty = false;
    // Called after each preset written, with how many were written so far.
    std::function<void(int)> afterEachPreset;
};

// Installs the bank when the preset folder held no subfolder (or nothing but the bank's own
// folders, empty), or finishes an install that the record shows unfinished. False when the bank
// is not wholly installed and this start could not finish it, or when the record is no file of the
// folder itself (a link, a folder, a FIFO, ...), which is left as it is.
bool run(const Request& request);
} // namespace FactoryBankInstall
