/*
 * Reads MTS-ESP microtuning for the engine. A process-wide master library is resolved once through
 * dlopen and dlsym and supplies the frequency table. Each MtsClient turns that table's frequencies
 * into semitone offsets from 12-tone equal temperament and caches one answer per note. A
 * process-wide injected table, while active, takes precedence over the library in every query. The
 * free MTS_ functions wrap creating, deleting and querying a client, and treat a null client as
 * one without a master.
 */
#include "engine/MtsClient.h"

#include <atomic>
#include <cmath>
#include <dlfcn.h>

namespace
{
// Loaded on first use and kept until the plug-in binary is unloaded.
const MtsMasterLibrary* masterLibrary()
{
    // A function-local static is initialised once, thread-safely, on the first call; a failed open
    // stays null and is never retried.
    static const std::unique_ptr<MtsMasterLibrary> library =
        MtsMasterLibrary::open(MtsClient::masterLibraryPath);
    return library.get();
}

struct InjectedTuning
{
    // Stored last by injectRetuning with release ordering, so a reader that sees it true with
    // acquire also sees the semitones and name written before it.
    std::atomic<bool> active{false};
    std::array<std::atomic<double>, 128> semitones{};
    char scaleName[64] = {};
};

InjectedTuning& injected()
{
    static InjectedTuning tuning;
    return tuning;
}

static_assert(std::atomic<double>::is_always_lock_free, "per-sample reads must not lock");

double equalTemperedFrequency(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}
} // namespace

//==============================================================================
std::unique_ptr<MtsMasterLibrary> MtsMasterLibrary::open(const char* path)
{
    if (path == nullptr)
        return nullptr;

    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;

    std::unique_ptr<MtsMasterLibrary> library(new MtsMasterLibrary());
    library->handle = handle;
    library->registerClient = reinterpret_cast<VoidFunction>(dlsym(handle, "MTS_RegisterClient"));
    library->deregisterClient = reinterpret_cast<VoidFunction>(dlsym(handle, "MTS_DeregisterClient"));
    library->hasMaster = reinterpret_cast<BoolFunction>(dlsym(handle, "MTS_HasMaster"));
    library->tuningTable = reinterpret_cast<TableFunction>(dlsym(handle, "MTS_GetTuningTable"));
    library->scaleName = reinterpret_cast<NameFunction>(dlsym(handle, "MTS_GetScaleName"));

    if (library->registerClient == nullptr || library->deregisterClient == nullptr ||
        library->hasMaster == nullptr || library->tuningTable == nullptr)
        return nullptr; // the destructor closes the handle

    return library;
}

MtsMasterLibrary::~MtsMasterLibrary()
{
    if (handle != nullptr)
        dlclose(handle);
}

//==============================================================================
MtsClient::MtsClient() : MtsClient(masterLibrary()) {}

MtsClient::MtsClient(const MtsMasterLibrary* masterLibraryToUse) : library(masterLibraryToUse)
{
    // Seeding the cache with equal-tempered frequencies (and a zero retuning) means a master table
    // that matches 12-TET never costs a logarithm.
    for (int note = 0; note < 128; ++note)
        cachedFrequency[(size_t)note] = equalTemperedFrequency(note);

    if (library != nullptr && library->registerClient != nullptr)
        library->registerClient();
}

MtsClient::~MtsClient()
{
    if (library != nullptr && library->deregisterClient != nullptr)
        library->deregisterClient();
}

bool MtsClient::isMasterLibraryLoaded() noexcept
{
    return masterLibrary() != nullptr;
}

bool MtsClient::hasMaster() const noexcept
{
    if (injected().active.load(std::memory_order_acquire))
        return true;
    return library != nullptr && library->hasMaster != nullptr && library->hasMaster();
}

double MtsClient::retuningInSemitones(int note) noexcept
{
    // Notes outside 0..127 fold into range: 130 becomes 2, and -1 becomes 127.
    const auto index = (size_t)(note & 127);

    auto& test = injected();
    if (test.active.load(std::memory_order_acquire))
    {
        const double value = test.semitones[index].load(std::memory_order_relaxed);
        // A non-finite injected value reads as no retuning.
        return std::isfinite(value) ? value : 0.0;
    }

    if (!hasMaster() || library->tuningTable == nullptr)
        return 0.0;

    const double* table = library->tuningTable();
    if (table == nullptr)
        return 0.0;

    // The master changes its table rarely; only a changed frequency costs a logarithm.
    const double frequency = table[index];
    // Only a frequency that differs from the cached one is recomputed. For example, note 69 at
    // 466.16 Hz gives 12 x log2(466.16 / 440), about +1 semitone; a zero, negative or non-finite
    // frequency gives 0.
    if (frequency != cachedFrequency[index])
    {
        cachedFrequency[index] = frequency;
        cachedRetuning[index] = frequency > 0.0 && std::isfinite(frequency)
                                    ? 12.0 * std::log2(frequency / equalTemperedFrequency((int)index))
                                    : 0.0;
        // A positive frequency whose ratio to the equal-tempered one underflows to zero would give
        // an infinite logarithm; it is stored as 0 instead.
        if (!std::isfinite(cachedRetuning[index]))
            cachedRetuning[index] = 0.0;
    }
    return cachedRetuning[index];
}

const char* MtsClient::getScaleName() const noexcept
{
    auto& test = injected();
    if (test.active.load(std::memory_order_acquire))
        return test.scaleName;

    // The scale-name function is optional in the library, so its absence reads as an empty name.
    if (!hasMaster() || library->scaleName == nullptr)
        return "";
    const char* name = library->scaleName();
    return name != nullptr ? name : "";
}

//==============================================================================
MtsClient* MTS_RegisterClient()
{
    // The caller owns the returned client and must release it with MTS_DeregisterClient.
    return new MtsClient();
}

void MTS_DeregisterClient(MtsClient* client)
{
    delete client;
}

bool MTS_HasMaster(const MtsClient* client)
{
    return client != nullptr && client->hasMaster();
}

double MTS_RetuningInSemitones(MtsClient* client, int note)
{
    return client != nullptr ? client->retuningInSemitones(note) : 0.0;
}

const char* MTS_GetScaleName(const MtsClient* client)
{
    return client != nullptr ? client->getScaleName() : "";
}

//==============================================================================
namespace MtsTestHook
{
void injectRetuning(const std::array<double, 128>& semitones, const char* scaleName)
{
    auto& test = injected();
    for (size_t i = 0; i < semitones.size(); ++i)
        test.semitones[i].store(semitones[i], std::memory_order_relaxed);

    // Copies at most 63 characters so the terminator always fits; a null name leaves an empty
    // string.
    size_t length = 0;
    if (scaleName != nullptr)
        for (; scaleName[length] != 0 && length + 1 < sizeof(test.scaleName); ++length)
            test.scaleName[length] = scaleName[length];
    test.scaleName[length] = 0;

    test.active.store(true, std::memory_order_release);
}

void clear()
{
    // Only the flag is cleared: clients go back to the library at their next query, and the old
    // table stays until the next injection overwrites it.
    injected().active.store(false, std::memory_order_release);
}
} // namespace MtsTestHook
