#include "processor/ZarnCore.h"

// Placeholder for the per-sample MIDI dispatch.
void ZarnCore::processMidiPerSample(int) {}
