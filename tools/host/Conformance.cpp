/*
 * Runs a set of checks against one plug-in file and counts how many fail. runConformanceCommand
 * resolves the file and makes sure it loads. It then calls each check function, or just the one
 * named after --only, with a shared Context; report() increases that Context's failure counter for
 * every FAIL line. Most checks open fresh instances through open(), prepare them and drive audio
 * through play(), which builds addNotes() MIDI block by block and collects an AudioCheck over the
 * output. The exit code is 0 when nothing failed and 5 otherwise.
 */
#include "HostCommands.h"
#include "HostedPlugin.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>

// Host conformance checks, modelled on what strict plug-in validators ask of a plug-in: every
// rate and block size, parameters swept and randomised while notes play, exact state restore,
// state and parameters changed from other threads while audio runs, oversize blocks, re-preparing,
// many instances, broken state blobs. Each check prints "check <name>: ok" or "check <name>: FAIL".
namespace
{
// Shared by all checks: the resolved plug-in file that every open() loads, the command's
// arguments, and the running count of failed checks that decides the exit code.
struct Context
{
    juce::File file;
    juce::StringArray args;
    int failures = 0;
};

// Tally over processed output: the number of NaN or infinite samples, the number of subnormal
// samples and the largest finite magnitude. Checks that merge several runs add the counts and take
// the larger peak themselves.
struct AudioCheck
{
    int nonFinite = 0;
    int denormals = 0;
    float peak = 0.0f;

    // Reads every channel of the buffer, including the extra ones play() allocates beyond the
    // plug-in's outputs.
    void scan(const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* data = buffer.getReadPointer(ch);
            for (int i = 0; i < numSamples; ++i)
            {
                const auto v = data[i];
                if (!std::isfinite(v))
                    ++nonFinite;
                else
                {
                    // A finite nonzero value below the smallest normal float is subnormal. For
                    // example, 1e-40f counts here and 1e-37f does not, since the normal minimum is
                    // about 1.18e-38.
                    if (v != 0.0f && std::abs(v) < std::numeric_limits<float>::min())
                        ++denormals;
                    // Non-finite samples stay out of the peak, so a single NaN cannot decide it.
                    peak = juce::jmax(peak, std::abs(v));
                }
            }
        }
    }

    // Passes only with no NaN or infinity, no subnormals and a peak below 64. An all-silent run
    // also passes.
    bool ok() const { return nonFinite == 0 && denormals == 0 && peak < 64.0f; }

    juce::String describe() const
    {
        return "nonfinite " + juce::String(nonFinite) + ", denormals " + juce::String(denormals) + ", peak " +
               juce::String(peak, 4);
    }
};

// Prints one result line, with the detail in parentheses when there is one, and counts a failure.
// Because it returns void, checks can bail out with `return report(...)`.
void report(Context& context, const juce::String& name, bool ok, const juce::String& detail = {})
{
    std::cout << "check " << name << ": " << (ok ? "ok" : "FAIL")
              << (detail.isNotEmpty() ? " (" + detail + ")" : "") << std::endl;
    if (!ok)
        ++context.failures;
}

// Loads a fresh instance at the given rate and block size. On failure it prints the loader's
// message and returns null.
std::unique_ptr<HostedPlugin> open(Context& context, double rate, int block)
{
    juce::String error;
    auto plugin = loadHostedPlugin(context.file, rate, block, error);
    if (plugin == nullptr)
        std::cerr << "error: " << error << std::endl;
    return plugin;
}

// Notes that keep every voice busy: a chord, a moving line and a note-off for each, cycling.
void addNotes(juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples, double rate)
{
    // One step every quarter second of samples, e.g. 12000 at 48 kHz. The step comes from absolute
    // time, so the pattern carries on across block boundaries of any size.
    const auto period = (juce::int64)(rate * 0.25);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = blockStart + i;
        // Only samples that fall exactly on a multiple of the period emit events. With one-sample
        // blocks, those events land at offset 0.
        if (t % period != 0)
            continue;
        // Sixteen steps repeat. For example, t = 5 * 12000 gives step 5 and the notes 41, 59, 61,
        // 67, 72 and 79.
        const auto step = (int)((t / period) % 16);
        const int notes[] = {36 + step, 48 + (step * 7) % 12, 60 + (step * 5) % 12, 67, 72 + step % 5, 79};
        for (int n = 0; n < 6; ++n)
        {
            // Each voice first gets a note-off one semitone below its new note, clamped to 0.
            // Note-on velocities run from 40 to 105 in steps of 13.
            midi.addEvent(juce::MidiMessage::noteOff(1, notes[n] - 1 < 0 ? 0 : notes[n] - 1), i);
            midi.addEvent(juce::MidiMessage::noteOn(1, notes[n], (juce::uint8)(40 + 13 * n)), i);
        }
        // The last step of each cycle also sends All Notes Off, after the new notes at the same
        // sample.
        if (step == 15)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), i);
    }
}

// Plays notes through the plug-in for the given time with fixed or varying block sizes; `perBlock`
// runs before each block (to move parameters).
AudioCheck play(HostedPlugin& plugin, double rate, int maxBlock, double seconds, bool varying,
                const std::function<void(juce::int64)>& perBlock = {}, int blockOverride = 0)
{
    AudioCheck check;
    // At least two channels, even for a mono plug-in. The length is the larger of the maximum and
    // the override, so the later setSize calls only shrink it in place.
    juce::AudioBuffer<float> buffer(juce::jmax(2, plugin.getNumOutputChannels()),
                                    juce::jmax(maxBlock, blockOverride));
    juce::MidiBuffer midi;
    // A fixed seed makes the varying block sizes the same on every run.
    juce::Random random(42);
    // For example, 0.75 s at 44100 Hz gives 33075 samples.
    const auto total = (juce::int64)(seconds * rate);
    juce::int64 position = 0;
    while (position < total)
    {
        // An override wins over everything else. Otherwise varying picks a size from 1 to maxBlock
        // inclusive, and fixed uses maxBlock.
        int n = blockOverride > 0 ? blockOverride : (varying ? 1 + random.nextInt(maxBlock) : maxBlock);
        // Shortens the last block so the run ends exactly at total.
        n = (int)juce::jmin<juce::int64>(n, total - position);
        // Keeps no content, clears no extra space and avoids reallocating: only the length
        // changes, and the buffer is cleared next.
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        midi.clear();
        addNotes(midi, position, n, rate);
        // Runs after the block's MIDI is built and before process, so a parameter change takes
        // effect in this same block. It receives the block's start sample.
        if (perBlock)
            perBlock(position);
        plugin.transport.samplePosition = position;
        // Beats from samples: seconds times beats per second. For example, 48000 samples at 48 kHz
        // and 120 BPM is 2 beats.
        plugin.transport.ppqPosition = (double)position / rate * plugin.transport.bpm / 60.0;
        plugin.process(buffer, midi);
        check.scan(buffer, n);
        position += n;
    }
    return check;
}

// Parameters whose names start with "MIDI CC " are never swept, randomised or given random values
// before a state is taken.
bool isHostOnlyParameter(const juce::String& name)
{
    return name.startsWith("MIDI CC ");
}

// Session controls that a restored state leaves as they are by design: the locks, MIDI learn,
// preset stepping and panic (an action that a load resets to 0).
bool isSessionControl(const juce::String& name)
{
    static const juce::StringArray names{"Midi Learn",  "Midi Learn Delete", "Panic",    "Arp / Seq Lock",
                                         "next preset", "previous preset",   "midi lock"};
    return names.contains(name);
}

void checkRatesAndBlockSizes(Context& context)
{
    // Each of the 4 rates is tried with each of the 5 block sizes, 20 runs in all, each on a fresh
    // instance.
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    const int blocks[] = {1, 17, 64, 512, 4096};
    for (auto rate : rates)
    {
        for (auto block : blocks)
        {
            auto plugin = open(context, rate, block);
            if (plugin == nullptr)
                return report(context, "rates-and-blocks", false, "cannot load");
            // The playing transport is set only for these fixed-size runs. The varying-block run
            // below does not set it.
            plugin->transport.playing = true;
            plugin->prepare(rate, block);
            // One-sample blocks play for only 0.25 s, which is still 11025 to 48000 process calls
            // depending on the rate.
            const auto check = play(*plugin, rate, block, block == 1 ? 0.25 : 0.75, false);
            report(context, "rate " + juce::String((int)rate) + " block " + juce::String(block), check.ok(),
                   check.describe());
            plugin->release();
        }
        // After the fixed sizes, a fresh instance at each rate plays one second of random block
        // sizes from 1 to 1024.
        auto plugin = open(context, rate, 1024);
        plugin->prepare(rate, 1024);
        const auto check = play(*plugin, rate, 1024, 1.0, true);
        report(context, "rate " + juce::String((int)rate) + " varying blocks", check.ok(), check.describe());
    }
}

void checkParameterSweeps(Context& context)
{
    const double rate = 48000.0;
    auto plugin = open(context, rate, 256);
    if (plugin == nullptr)
        return report(context, "parameter-sweep", false, "cannot load");
    plugin->prepare(rate, 256);

    // Every parameter except the host-only ones. The same list drives both the sweep and the
    // random phase.
    juce::Array<int> indices;
    for (int i = 0; i < plugin->getNumParameters(); ++i)
        if (!isHostOnlyParameter(plugin->getParameter(i).name))
            indices.add(i);

    // Each parameter from 0 to 1 and back while notes play, the others at their defaults.
    AudioCheck total;
    for (auto index : indices)
    {
        // The value before the sweep is put back afterwards, so each sweep sees the others where
        // they started.
        const auto defaultValue = plugin->getParameter(index).value;
        const auto check =
            play(*plugin, rate, 256, 0.1, false,
                 [&](juce::int64 position)
                 {
                     // The phase runs from 0 to 1 over the 0.1 s run, and the value rises to 1 at
                     // the halfway point and falls back. For example, phase 0.25 gives 0.5 and
                     // phase 0.75 gives 0.5 again.
                     const auto phase = (double)position / (rate * 0.1);
                     plugin->setParameter(index, (float)(phase < 0.5 ? phase * 2.0 : 2.0 - phase * 2.0));
                 });
        plugin->setParameter(index, defaultValue);
        // Only a failing parameter gets a line of its own; the summary line below covers all of
        // them.
        if (!check.ok())
            report(context, "sweep \"" + plugin->getParameter(index).name + "\"", false, check.describe());
        total.nonFinite += check.nonFinite;
        total.denormals += check.denormals;
        total.peak = juce::jmax(total.peak, check.peak);
    }
    report(context, "parameter-sweep (" + juce::String(indices.size()) + " parameters)", total.ok(),
           total.describe());

    // Every parameter random at every block.
    juce::Random random(7);
    // Three seconds of random block sizes, with every listed parameter given a new random value
    // before each block.
    const auto check = play(*plugin, rate, 256, 3.0, true,
                            [&](juce::int64)
                            {
                                for (auto index : indices)
                                    plugin->setParameter(index, random.nextFloat());
                            });
    report(context, "parameter-random", check.ok(), check.describe());
}

void checkStateRestore(Context& context)
{
    // The second instance is never prepared or played; it only receives the first one's state.
    auto first = open(context, 48000.0, 256);
    auto second = open(context, 48000.0, 256);
    if (first == nullptr || second == nullptr)
        return report(context, "state-restore", false, "cannot load");

    juce::Random random(99);
    for (int i = 0; i < first->getNumParameters(); ++i)
    {
        const auto name = first->getParameter(i).name;
        // These names are left as loaded in the first instance, yet all parameters are still
        // compared below.
        if (!isHostOnlyParameter(name) && !isSessionControl(name) && name != "Bypass")
            first->setParameter(i, random.nextFloat());
    }
    // Playing before the state is taken lets anything the plug-in changes while running end up in
    // it.
    first->prepare(48000.0, 256);
    play(*first, 48000.0, 256, 0.2, false);
    const auto state = first->getState();

    second->setState(state);
    int mismatches = 0;
    juce::String firstMismatch;
    for (int i = 0; i < first->getNumParameters(); ++i)
    {
        const auto a = first->getParameter(i), b = second->getParameter(i);
        // Any difference over 1e-6 in normalised value counts, and every mismatch is added to the
        // detail, not only the first.
        if (std::abs(a.value - b.value) > 1.0e-6f)
        {
            ++mismatches;
            firstMismatch << a.name << " " << juce::String(a.value) << " != " << juce::String(b.value)
                          << "; ";
        }
    }
    report(context, "state-restore-parameters", mismatches == 0,
           juce::String(mismatches) + " mismatches " + firstMismatch);
    // The second instance's own state must be byte for byte the blob it was given.
    report(context, "state-reread-identical", second->getState() == state,
           "size " + juce::String((int)state.getSize()));
}

void checkThreadedChanges(Context& context)
{
    auto plugin = open(context, 48000.0, 128);
    if (plugin == nullptr)
        return report(context, "threaded", false, "cannot load");
    // Taken before prepare. The same blob is then set again and again while audio runs.
    const auto state = plugin->getState();
    plugin->prepare(48000.0, 128);

    std::atomic<bool> running{true};
    const int numParameters = plugin->getNumParameters();
    // Sets the whole state from this thread every 3 ms until running is cleared.
    std::thread stateThread(
        [&]
        {
            while (running)
            {
                plugin->setState(state);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    std::vector<std::thread> parameterThreads;
    // Two more threads set random parameters without pausing, seeded 1 and 2.
    for (int t = 0; t < 2; ++t)
        parameterThreads.emplace_back(
            [&, t]
            {
                juce::Random random(t + 1);
                while (running)
                {
                    const auto index = random.nextInt(numParameters);
                    if (!isHostOnlyParameter(plugin->getParameter(index).name))
                        plugin->setParameter(index, random.nextFloat());
                }
            });

    // Audio runs on its own thread while this (the message) thread keeps dispatching, as in a
    // DAW: hosting layers may need the message thread for parameter and state calls.
    AudioCheck check;
    std::atomic<bool> audioDone{false};
    std::thread audioThread(
        [&]
        {
            // Three seconds of varying blocks up to 128 samples while the three writer threads
            // keep going.
            check = play(*plugin, 48000.0, 128, 3.0, true);
            audioDone = true;
        });
    // Pumps the message loop in 5 ms slices until the audio is done, instead of blocking in join.
    while (!audioDone)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    audioThread.join();
    // The writers stop only after the audio ends, so they overlap the whole run.
    running = false;
    auto joinAll = [&]
    {
        stateThread.join();
        for (auto& t : parameterThreads)
            t.join();
    };
    std::atomic<bool> joined{false};
    // Joins on another thread while this one keeps dispatching, so a writer that is waiting on a
    // message-thread call can still finish.
    std::thread joiner(
        [&]
        {
            joinAll();
            joined = true;
        });
    while (!joined)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    joiner.join();
    report(context, "state-and-parameters-from-other-threads", check.ok(), check.describe());
}

void checkLifecycle(Context& context)
{
    // VST3 forbids blocks longer than the prepared maximum, and JUCE's VST3 hosting layer sizes its
    // own buffers from it, so only the VST2 side (our own loader) can deliver such a block.
    if (auto plugin = open(context, 44100.0, 256); plugin->getFormatName() != "VST3")
    {
        plugin->prepare(44100.0, 256);
        // Prepared for 256 samples, but the override makes every block 2048 samples.
        const auto check = play(*plugin, 44100.0, 256, 0.3, false, {}, 2048);
        report(context, "block-larger-than-prepared", check.ok(), check.describe());
    }
    {
        auto plugin = open(context, 44100.0, 512);
        AudioCheck total;
        // One instance is prepared and released three times, going up from 44100 to 96000 Hz and
        // then down to 48000 Hz.
        const double rates[] = {44100.0, 96000.0, 48000.0};
        for (auto rate : rates)
        {
            plugin->prepare(rate, 512);
            const auto check = play(*plugin, rate, 512, 0.3, false);
            plugin->release();
            total.nonFinite += check.nonFinite;
            total.denormals += check.denormals;
            total.peak = juce::jmax(total.peak, check.peak);
        }
        report(context, "release-and-reprepare", total.ok(), total.describe());
    }
    {
        std::vector<std::unique_ptr<HostedPlugin>> instances;
        // Eight instances are loaded and kept alive together. Any that fail to load lower the
        // count, and the check then fails.
        for (int i = 0; i < 8; ++i)
            if (auto plugin = open(context, 48000.0, 256))
                instances.push_back(std::move(plugin));
        AudioCheck total;
        for (auto& plugin : instances)
        {
            // The instances are played one after another on this thread, not at the same time.
            plugin->prepare(48000.0, 256);
            const auto check = play(*plugin, 48000.0, 256, 0.2, false);
            total.nonFinite += check.nonFinite;
            total.peak = juce::jmax(total.peak, check.peak);
        }
        report(context, "many-instances", instances.size() == 8 && total.ok(),
               juce::String((int)instances.size()) + " instances, " + total.describe());
    }
}

void checkEditor(Context& context)
{
    auto plugin = open(context, 48000.0, 256);
    if (plugin == nullptr)
        return report(context, "editor", false, "cannot load");
    plugin->prepare(48000.0, 256);

    // Open and close the editor many times while audio runs on its own thread.
    AudioCheck check;
    std::atomic<bool> audioDone{false};
    std::thread audioThread(
        [&]
        {
            check = play(*plugin, 48000.0, 256, 1.0, true);
            audioDone = true;
        });
    int opened = 0;
    // Twenty open-and-close cycles on this thread, each followed by 2 ms of dispatching, while the
    // audio thread plays one second.
    for (int i = 0; i < 20; ++i)
    {
        if (plugin->openAndCloseEditor())
            ++opened;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    // If the editor cycles finish first, dispatching goes on until the audio ends.
    while (!audioDone)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    audioThread.join();
    report(context, "editor-open-close", opened == 20 && check.ok(),
           juce::String(opened) + " of 20, " + check.describe());
}

void checkBrokenStates(Context& context)
{
    auto reference = open(context, 48000.0, 256);
    if (reference == nullptr)
        return report(context, "broken-states", false, "cannot load");
    // The state of a fresh, untouched instance, used as the source for the truncated and corrupted
    // blobs.
    const auto good = reference->getState();

    juce::Random random(5);
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    // Ten blobs in all: empty, one zero byte, three truncations, four random and one corrupted.
    blobs.push_back({"empty", {}});
    blobs.push_back({"one byte", juce::MemoryBlock(1, true)});
    for (auto fraction : {0.1, 0.5, 0.9})
        blobs.push_back({"truncated " + juce::String(fraction),
                         juce::MemoryBlock(good.getData(), (size_t)(good.getSize() * fraction))});
    for (int i = 0; i < 4; ++i)
    {
        // Random lengths from 16 to 4111 bytes.
        juce::MemoryBlock noise((size_t)(16 + random.nextInt(4096)));
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        blobs.push_back({"random " + juce::String(i), noise});
    }
    {
        auto flipped = good;
        // Every seventh byte, starting at 0, is XORed with a fixed mask, and the length stays the
        // same.
        for (size_t i = 0; i < flipped.getSize(); i += 7)
            flipped[i] = (char)(flipped[i] ^ 0x5a);
        blobs.push_back({"corrupted", flipped});
    }

    for (const auto& [name, blob] : blobs)
    {
        auto plugin = open(context, 48000.0, 256);
        // The broken blob is set before prepare, the way a session loads, and the instance must
        // then still play cleanly.
        plugin->setState(blob);
        plugin->prepare(48000.0, 256);
        const auto check = play(*plugin, 48000.0, 256, 0.2, false);
        bool parametersValid = true;
        for (int i = 0; i < plugin->getNumParameters(); ++i)
        {
            const auto v = plugin->getParameter(i).value;
            // After the bad load, every parameter must be finite and within 0 to 1.
            parametersValid = parametersValid && std::isfinite(v) && v >= 0.0f && v <= 1.0f;
        }
        // After the good state is put back, the instance must still return a non-empty state.
        plugin->setState(good);
        report(context, "broken-state " + name,
               check.ok() && parametersValid && plugin->getState().getSize() > 0, check.describe());
    }
}
} // namespace

int runConformanceCommand(const juce::StringArray& args)
{
    if (args.size() < 2)
        return printUsage();
    Context context;
    // args[1] is the plug-in path, taken relative to the working directory.
    context.file = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
    context.args = args;

    juce::String error;
    // A trial load up front turns an unloadable file into exit code 1 before any check prints. The
    // instance it loads is discarded at once.
    if (loadHostedPlugin(context.file, 48000.0, 256, error) == nullptr)
    {
        std::cerr << "error: " << error << std::endl;
        return 1;
    }

    // --only picks one check by its name in the table below. Without --only, all checks run in
    // table order, and a name not in the table runs none.
    const auto only = args.indexOf("--only") >= 0 ? args[args.indexOf("--only") + 1] : juce::String();
    const std::pair<const char*, void (*)(Context&)> checks[] = {
        {"rates", checkRatesAndBlockSizes},
        {"parameters", checkParameterSweeps},
        {"state", checkStateRestore},
        {"threads", checkThreadedChanges},
        {"lifecycle", checkLifecycle},
        {"broken-states", checkBrokenStates},
        {"editor", checkEditor},
    };
    for (const auto& [name, check] : checks)
        if (only.isEmpty() || only == name)
            check(context);

    std::cout << "conformance-failures: " << context.failures << std::endl;
    // 5 for failed checks, unlike the 1 returned when the plug-in cannot be loaded.
    return context.failures == 0 ? 0 : 5;
}
