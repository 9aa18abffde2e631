// The work tools/callgrind-costs.sh counts instructions of, one case per run:
//
//   quendel_callgrind_cases <case> [samples]
//
// Each case sets up and settles outside the counted region; only callgrindMeasuredRegion is counted
// (callgrind --toggle-collect). The program prints what the count is to be divided by.

#include "BenchRigs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Kept out of line and under a name of its own, so that callgrind can count exactly this call.
extern "C" __attribute__((noinline)) float callgrindMeasuredRegion(float (*work)(void*, int), void* rig,
                                                                   int samples)
{
    return work(rig, samples);
}

namespace
{
int run(const char* name, int samples)
{
    benchrig::flushDenormals();
    float result = 0.0f;
    int voices = 0;
    if (std::strcmp(name, "voices6") == 0)
    {
        // Six held voices at 48 kHz rendered side by side, as the engine renders them.
        benchrig::HeldVoices held(48000.0f, 6);
        held.render(4800, true);
        result = callgrindMeasuredRegion([](void* r, int n)
                                         { return static_cast<benchrig::HeldVoices*>(r)->render(n, true); },
                                         &held, samples);
        voices = 6;
    }
    else if (std::strcmp(name, "engine6") == 0 || std::strcmp(name, "engine6-distortion") == 0)
    {
        benchrig::EngineRig rig;
        rig.holdSixVoices(std::strcmp(name, "engine6") == 0 ? 0.0f : 0.6f);
        result = callgrindMeasuredRegion(
            [](void* r, int n) { return static_cast<benchrig::EngineRig*>(r)->render(n); }, &rig, samples);
        voices = 6;
    }
    else if (std::strcmp(name, "engine-idle") == 0)
    {
        benchrig::EngineRig rig;
        rig.settleWithoutNotes();
        result = callgrindMeasuredRegion(
            [](void* r, int n) { return static_cast<benchrig::EngineRig*>(r)->render(n); }, &rig, samples);
    }
    else if (std::strcmp(name, "engine-silence-after-notes") == 0)
    {
        benchrig::EngineRig rig;
        rig.silenceAfterChord();
        result = callgrindMeasuredRegion(
            [](void* r, int n) { return static_cast<benchrig::EngineRig*>(r)->render(n); }, &rig, samples);
    }
    else if (std::strcmp(name, "engine-silence-after-arpeggio") == 0)
    {
        benchrig::EngineRig rig;
        rig.silenceAfterArpeggio();
        result = callgrindMeasuredRegion(
            [](void* r, int n) { return static_cast<benchrig::EngineRig*>(r)->render(n); }, &rig, samples);
    }
    else
    {
        std::fprintf(stderr,
                     "unknown case %s (voices6, engine6, engine6-distortion, engine-idle, "
                     "engine-silence-after-notes, engine-silence-after-arpeggio)\n",
                     name);
        return 2;
    }
    std::printf("samples=%d voices=%d result=%g\n", samples, voices, (double)result);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <case> [samples]\n", argv[0]);
        return 2;
    }
    return run(argv[1], argc > 2 ? std::atoi(argv[2]) : 9600);
}
