#pragma once

#include <array>
#include <memory>

// Client side of MTS-ESP microtuning. A tuning master (another plug-in) publishes a 128-note
// frequency table through a shared library at a fixed path; every client reads from it. The library
// is looked for once per loaded plug-in binary, on the first registration. Without the library,
// without the functions it must offer, or without a connected master, every note's retuning is 0.
//
// retuningInSemitones() runs per voice and sample on the audio thread: it never locks or allocates.
// Each client is meant to be read by one audio thread (it caches its last answers per note).
class MtsClient
{
public:
    // Where the master library is looked for.
    static constexpr const char* masterLibraryPath = "/usr/local/lib/libMTS.so";

    MtsClient();
    // A client of the given library instead of the one found at masterLibraryPath (for tests with a
    // stand-in master); the library must outlive the client.
    explicit MtsClient(const class MtsMasterLibrary* library);
    ~MtsClient();

    MtsClient(const MtsClient&) = delete;
    MtsClient& operator=(const MtsClient&) = delete;

    // Retuning of a MIDI note (reduced to its low seven bits) in semitones against 12-tone equal
    // temperament at 440 Hz; 0 without a master. Never returns a non-finite value.
    double retuningInSemitones(int note) noexcept;

    bool hasMaster() const noexcept;

    // Name of the master's scale; empty without a master. Not for the audio thread.
    const char* getScaleName() const noexcept;

    // Whether the master library was found at masterLibraryPath with every function a client needs.
    static bool isMasterLibraryLoaded() noexcept;

private:
    const MtsMasterLibrary* library;
    std::array<double, 128> cachedFrequency{};
    std::array<double, 128> cachedRetuning{};
};

// The kit's calls as the engine uses them.
MtsClient* MTS_RegisterClient();
void MTS_DeregisterClient(MtsClient* client);
bool MTS_HasMaster(const MtsClient* client);
double MTS_RetuningInSemitones(MtsClient* client, int note);
const char* MTS_GetScaleName(const MtsClient* client);

// The master library as found at a path: the functions a client reads, or nothing.
class MtsMasterLibrary
{
public:
    using VoidFunction = void (*)();
    using BoolFunction = bool (*)();
    using TableFunction = const double* (*)();
    using NameFunction = const char* (*)();

    // Opens the library at path and resolves its functions; returns null when the file cannot be
    // loaded or lacks one of the required functions (the scale name is optional).
    static std::unique_ptr<MtsMasterLibrary> open(const char* path);

    MtsMasterLibrary() = default; // an empty stand-in; fill the functions in
    ~MtsMasterLibrary();

    MtsMasterLibrary(const MtsMasterLibrary&) = delete;
    MtsMasterLibrary& operator=(const MtsMasterLibrary&) = delete;

    VoidFunction registerClient = nullptr;
    VoidFunction deregisterClient = nullptr;
    BoolFunction hasMaster = nullptr;
    TableFunction tuningTable = nullptr;
    NameFunction scaleName = nullptr;

private:
    void* handle = nullptr;
};

// Test-only: a retuning table that every client answers as if a master had sent it, without any
// library. Not for production code paths.
namespace MtsTestHook
{
void injectRetuning(const std::array<double, 128>& semitones, const char* scaleName = "Injected");
void clear();
} // namespace MtsTestHook
