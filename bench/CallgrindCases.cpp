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
    int count = 0;
    char unit = 0;
    if (std::sscanf(name, "voices%d%c", &count, &unit) == 1 && count >= 1 && count <= 12)
    {
        // Held voices at 48 kHz rendered side by side, as the engine renders them.
        benchrig::HeldVoices held(48000.0f, count);
        held.render(4800, true);
        result = callgrindMeasuredRegion([](void* r, int n)
                                         { return static_cast<benchrig::HeldVoices*>(r)->render(n, true); },
                                         &held, samples);
        voices = count;
    }
    else if (std::strcmp(name, "engine6-distortion") == 0 || std::strcmp(name, "engine-mono") == 0 ||
             (std::sscanf(name, "engine%d%c", &count, &unit) == 1 && count >= 1 && count <= 6))
    {
        // Poly voices holding the first notes of a chord, or one note in mono mode.
        const bool distorted = std::strcmp(name, "engine6-distortion") == 0;
        if (distorted)
            count = 6;
        else if (std::strcmp(name, "engine-mono") == 0)
            count = 0;
        benchrig::EngineRig rig;
        rig.holdVoices(count, distorted ? 0.6f : 0.0f);
        result = callgrindMeasuredRegion(
            [](void* r, int n) { return static_cast<benchrig::EngineRig*>(r)->render(n); }, &rig, samples);
        voices = count > 0 ? count : 1;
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
                     "unknown case %s (voices1 .. voices12, engine1 .. engine6, engine-mono, "
                     "engine6-distortion, engine-idle, engine-silence-after-notes, "
                     "engine-silence-after-arpeggio)\n",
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
