#include "HostCommands.h"
#include "HostedPlugin.h"
#include "X11Display.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <limits>
#include <iostream>
#include <optional>

namespace
{
struct TimedMessage
{
    double seconds;
    juce::MidiMessage message;
};

void print(const juce::String& line)
{
    std::cout << line << std::endl;
}

int fail(const juce::String& message)
{
    std::cerr << "error: " << message << std::endl;
    return 1;
}

juce::String optionValue(const juce::StringArray& args, const juce::String& name,
                         const juce::String& fallback = {})
{
    const auto index = args.indexOf(name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

juce::StringArray optionValues(const juce::StringArray& args, const juce::String& name)
{
    juce::StringArray values;
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            values.add(args[i + 1]);
    return values;
}

// A short phrase in 120 BPM: a bass line, a chord and a melody over two bars.
std::vector<TimedMessage> demoPhrase()
{
    std::vector<TimedMessage> events;
    auto note = [&events](double beat, double lengthBeats, int noteNumber, int velocity)
    {
        const double secondsPerBeat = 0.5;
        events.push_back(
            {beat * secondsPerBeat, juce::MidiMessage::noteOn(1, noteNumber, (juce::uint8)velocity)});
        events.push_back({(beat + lengthBeats) * secondsPerBeat, juce::MidiMessage::noteOff(1, noteNumber)});
    };
    const int bass[] = {36, 36, 48, 36, 39, 39, 51, 43};
    for (int i = 0; i < 8; ++i)
        note(i * 0.5, 0.4, bass[i], 100);
    const int melody[] = {60, 63, 67, 70, 72, 70, 67, 63};
    for (int i = 0; i < 8; ++i)
        note(4.0 + i * 0.5, 0.45, melody[i], 90);
    for (int n : {60, 63, 67})
        note(8.0, 3.0, n, 80);
    std::sort(events.begin(), events.end(),
              [](const TimedMessage& a, const TimedMessage& b) { return a.seconds < b.seconds; });
    return events;
}

bool readMidiFile(const juce::File& file, std::vector<TimedMessage>& events, juce::String& error)
{
    juce::FileInputStream stream(file);
    juce::MidiFile midiFile;
    if (!stream.openedOk() || !midiFile.readFrom(stream))
    {
        error = "cannot read Standard MIDI File: " + file.getFullPathName();
        return false;
    }
    midiFile.convertTimestampTicksToSeconds();
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* holder : *midiFile.getTrack(t))
            if (!holder->message.isMetaEvent())
                events.push_back({holder->message.getTimeStamp(), holder->message});
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.seconds < b.seconds; });
    return true;
}

std::unique_ptr<HostedPlugin> load(const juce::StringArray& args, double rate, int block, juce::String& error)
{
    if (args.size() < 2)
    {
        error = "no plug-in file given";
        return nullptr;
    }
    return loadHostedPlugin(juce::File::getCurrentWorkingDirectory().getChildFile(args[1]), rate, block,
                            error);
}

// A normalised value; "nan", "inf" and "-inf" give the values a misbehaving host may send.
float parseValue(const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "nan")
        return std::numeric_limits<float>::quiet_NaN();
    if (t == "inf" || t == "-inf")
        return t.startsWithChar('-') ? -std::numeric_limits<float>::infinity()
                                     : std::numeric_limits<float>::infinity();
    return t.getFloatValue();
}

// Applies "--set name=value" options (normalised values), in the order given.
bool applyParameterSettings(HostedPlugin& plugin, const juce::StringArray& args, juce::String& error)
{
    for (const auto& setting : optionValues(args, "--set"))
    {
        const auto name = setting.upToFirstOccurrenceOf("=", false, false).trim();
        const auto index = plugin.findParameter(name);
        if (index < 0)
        {
            error = "no parameter named " + name;
            return false;
        }
        plugin.setParameter(index, parseValue(setting.fromFirstOccurrenceOf("=", false, false)));
    }
    return true;
}

// "--set-at <seconds>:<name>=<value>" options: a parameter change the host makes before the first
// block that starts at or after that time, as automation or a control surface would.
struct TimedSetting
{
    double seconds = 0.0;
    int index = -1;
    float value = 0.0f;
};

bool readTimedSettings(HostedPlugin& plugin, const juce::StringArray& args,
                       std::vector<TimedSetting>& settings, juce::String& error)
{
    for (const auto& text : optionValues(args, "--set-at"))
    {
        const auto setting = text.fromFirstOccurrenceOf(":", false, false);
        const auto name = setting.upToFirstOccurrenceOf("=", false, false).trim();
        const TimedSetting timed{text.upToFirstOccurrenceOf(":", false, false).getDoubleValue(),
                                 plugin.findParameter(name),
                                 parseValue(setting.fromFirstOccurrenceOf("=", false, false))};
        if (!text.contains(":") || !setting.contains("=") || timed.seconds < 0.0)
        {
            error = "--set-at needs <seconds>:<parameter name>=<value>: " + text;
            return false;
        }
        if (timed.index < 0)
        {
            error = "no parameter named " + name;
            return false;
        }
        settings.push_back(timed);
    }
    std::stable_sort(settings.begin(), settings.end(),
                     [](const TimedSetting& a, const TimedSetting& b) { return a.seconds < b.seconds; });
    return true;
}

juce::File fileArgument(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// "--bypass <from>:<to>" options, in seconds: the host's bypass is on for the blocks that start
// inside one of the spans.
struct Span
{
    double from = 0.0, to = 0.0;
};

bool readBypassSpans(const juce::StringArray& args, std::vector<Span>& spans, juce::String& error)
{
    for (const auto& text : optionValues(args, "--bypass"))
    {
        const Span span{text.upToFirstOccurrenceOf(":", false, false).getDoubleValue(),
                        text.fromFirstOccurrenceOf(":", false, false).getDoubleValue()};
        if (!text.contains(":") || !(span.to > span.from) || span.from < 0.0)
        {
            error = "--bypass needs <from>:<to> in seconds, from before to: " + text;
            return false;
        }
        spans.push_back(span);
    }
    return true;
}

juce::String describeMessage(const juce::MidiMessage& m)
{
    return juce::String::toHexString(m.getRawData(), m.getRawDataSize());
}
} // namespace

int printUsage()
{
    std::cout
        << "usage:\n"
           "  quendel-host info <plugin.vst3|plugin.so>\n"
           "  quendel-host render <plugin> --out <file.wav> [--rate 48000] [--block 512] [--varying-blocks]\n"
           "               [--midi <file.mid>] [--seconds <s>] [--set <name>=<0..1>]... [--state-in <file>]\n"
           "               [--state-out <file>] [--plugin-state-in <file>] [--plugin-state-out <file>]\n"
           "               [--transport] [--bpm <bpm>] [--offline] [--print-midi]\n"
           "               [--state-at <seconds>] [--wait-ms <ms>]\n"
           "               [--bypass <from-seconds>:<to-seconds>]... [--set-at <seconds>:<name>=<0..1>]...\n"
           "               (--set takes nan, inf and -inf too; --plugin-state-* are the plug-in's own\n"
           "               state bytes: the VST2 chunk or the VST3 component state)\n"
           "  quendel-host roundtrip <plugin> [--set <name>=<0..1>]... [--state-out <file>]\n"
           "  quendel-host conformance <plugin> [--only "
           "rates|parameters|state|threads|lifecycle|broken-states|editor]\n"
           "  quendel-host editor <plugin> --out <file.png> [--set <name>=<0..1>]... [--state-in <file>]\n"
           "             [--focus-host] [--pass-keys] [--settle-ms 400]\n"
           "             [--do "
           "click:X,Y|click:here|drag:X,Y,X2,Y2|move:X,Y|key:NAME|menu-click:PX,PY|dialog:open|dialog:close|"
           "focus:editor|window:TITLE|window-gone:TITLE|set:NAME=VALUE|state:keep|state:restore]"
           "[|focus=WHERE][|menus=N][|again-from=K][|watch=changed]...\n"
           "               [--watch <parameter name>]... [--timeout-ms 20000]\n"
           "               (needs an X display: run under Xvfb)\n";
    return 2;
}

int runInfoCommand(const juce::StringArray& args)
{
    juce::String error;
    auto plugin = load(args, 44100.0, 512, error);
    if (plugin == nullptr)
        return fail(error);

    print("format: " + plugin->getFormatName());
    print("name: " + plugin->getName());
    print("vendor: " + plugin->getVendor());
    print("version: " + plugin->getVersion());
    print("category: " + plugin->getCategory());
    print("id: " + plugin->getUniqueId());
    print(juce::String("instrument: ") + (plugin->isInstrument() ? "yes" : "no"));
    print(juce::String("midi-in: ") + (plugin->acceptsMidi() ? "yes" : "no"));
    print(juce::String("midi-out: ") + (plugin->producesMidi() ? "yes" : "no"));
    print("inputs: " + juce::String(plugin->getNumInputChannels()));
    print("outputs: " + juce::String(plugin->getNumOutputChannels()));
    print("parameters: " + juce::String(plugin->getNumParameters()));
    for (int i = 0; i < plugin->getNumParameters(); ++i)
    {
        const auto p = plugin->getParameter(i);
        print("param " + juce::String(i) + " \"" + p.name + "\" value " + juce::String(p.value, 6) +
              " default " + juce::String(p.defaultValue, 6) + " text \"" + p.text + "\" automatable " +
              (p.automatable ? "1" : "0"));
    }
    print("state-size: " + juce::String((int)plugin->getState().getSize()));
    return 0;
}

int runRenderCommand(const juce::StringArray& args)
{
    const auto rate = optionValue(args, "--rate", "48000").getDoubleValue();
    const auto maxBlock = optionValue(args, "--block", "512").getIntValue();
    const auto outPath = optionValue(args, "--out");
    if (rate <= 0 || maxBlock <= 0)
        return fail("sample rate and block size must be positive");
    if (outPath.isEmpty())
        return fail("render needs --out <file.wav>");

    juce::String error;
    auto plugin = load(args, rate, maxBlock, error);
    if (plugin == nullptr)
        return fail(error);

    std::vector<TimedMessage> events;
    const auto midiPath = optionValue(args, "--midi");
    if (midiPath.isNotEmpty())
    {
        if (!readMidiFile(juce::File::getCurrentWorkingDirectory().getChildFile(midiPath), events, error))
            return fail(error);
    }
    else
        events = demoPhrase();

    juce::MemoryBlock stateBytes, pluginStateBytes;
    const auto stateIn = optionValue(args, "--state-in");
    if (stateIn.isNotEmpty() &&
        !juce::File::getCurrentWorkingDirectory().getChildFile(stateIn).loadFileAsData(stateBytes))
        return fail("cannot read state file " + stateIn);
    const auto pluginStateIn = optionValue(args, "--plugin-state-in");
    if (pluginStateIn.isNotEmpty() && !fileArgument(pluginStateIn).loadFileAsData(pluginStateBytes))
        return fail("cannot read state file " + pluginStateIn);

    // By default the state is restored before the plug-in is prepared, as a session loads; with
    // --state-at it is restored between two blocks, once the render has reached that time. With
    // --wait-ms the host then lets the message thread run for that long before it goes on, so that
    // whatever the plug-in does after a restore on that thread has happened.
    const auto stateAt = optionValue(args, "--state-at", "-1").getDoubleValue();
    const auto waitMs = optionValue(args, "--wait-ms", "0").getIntValue();
    const auto restore = [&]
    {
        if (stateIn.isNotEmpty())
            plugin->setState(stateBytes);
        if (pluginStateIn.isNotEmpty())
            plugin->setPluginState(pluginStateBytes);
        if (waitMs > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(waitMs);
    };
    if (stateAt < 0.0)
        restore();
    if (!applyParameterSettings(*plugin, args, error))
        return fail(error);

    std::vector<Span> bypassSpans;
    if (!readBypassSpans(args, bypassSpans, error))
        return fail(error);
    std::vector<TimedSetting> timedSettings;
    if (!readTimedSettings(*plugin, args, timedSettings, error))
        return fail(error);

    plugin->setNonRealtime(args.contains("--offline"));
    plugin->transport.playing = args.contains("--transport");
    plugin->transport.bpm = optionValue(args, "--bpm", "120").getDoubleValue();
    plugin->prepare(rate, maxBlock);

    const double lastEvent = events.empty() ? 0.0 : events.back().seconds;
    const double seconds = optionValue(args, "--seconds", juce::String(lastEvent + 1.5)).getDoubleValue();
    const auto totalSamples = (juce::int64)std::ceil(seconds * rate);
    const int outputChannels = juce::jmax(2, plugin->getNumOutputChannels());

    juce::AudioBuffer<float> output(outputChannels, (int)juce::jmax<juce::int64>(1, totalSamples));
    output.clear();
    juce::AudioBuffer<float> block(outputChannels, maxBlock);
    juce::MidiBuffer midi;
    juce::Random random(1234);
    const bool varyingBlocks = args.contains("--varying-blocks");
    const bool printMidi = args.contains("--print-midi");

    bool restored = stateAt < 0.0;
    size_t nextEvent = 0;
    size_t nextSetting = 0;
    int midiOutEvents = 0;
    bool bypassed = false;
    int bypassSwitches = 0;
    juce::int64 position = 0;
    while (position < totalSamples)
    {
        if (!restored && (double)position >= stateAt * rate)
        {
            restore();
            restored = true;
        }
        int n = varyingBlocks ? 1 + random.nextInt(maxBlock) : maxBlock;
        n = (int)juce::jmin<juce::int64>(n, totalSamples - position);
        block.setSize(outputChannels, n, false, false, true);
        block.clear();
        midi.clear();
        while (nextEvent < events.size() &&
               (juce::int64)std::floor(events[nextEvent].seconds * rate) < position + n)
        {
            const auto at = (juce::int64)std::floor(events[nextEvent].seconds * rate) - position;
            midi.addEvent(events[nextEvent].message, (int)juce::jmax<juce::int64>(0, at));
            ++nextEvent;
        }

        bool bypassNow = false;
        for (const auto& span : bypassSpans)
            bypassNow =
                bypassNow || ((double)position >= span.from * rate && (double)position < span.to * rate);
        if (bypassNow != bypassed)
        {
            plugin->setBypassed(bypassNow);
            bypassed = bypassNow;
            ++bypassSwitches;
        }

        while (nextSetting < timedSettings.size() &&
               timedSettings[nextSetting].seconds * rate <= (double)position)
        {
            plugin->setParameter(timedSettings[nextSetting].index, timedSettings[nextSetting].value);
            ++nextSetting;
        }

        plugin->transport.samplePosition = position;
        plugin->transport.ppqPosition = (double)position / rate * plugin->transport.bpm / 60.0;
        plugin->process(block, midi);

        for (const auto metadata : midi)
        {
            ++midiOutEvents;
            if (printMidi)
                print("midi-out " + juce::String(position + metadata.samplePosition) + " " +
                      describeMessage(metadata.getMessage()));
        }
        for (int ch = 0; ch < outputChannels; ++ch)
            output.copyFrom(ch, (int)position, block, ch, 0, n);
        position += n;
    }
    plugin->release();

    int nonFinite = 0;
    float peak = 0.0f;
    double sumSquares = 0.0;
    for (int ch = 0; ch < outputChannels; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto v = output.getSample(ch, i);
            if (!std::isfinite(v))
            {
                ++nonFinite;
                continue;
            }
            peak = juce::jmax(peak, std::abs(v));
            sumSquares += (double)v * v;
        }

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile(outPath);
    outFile.getParentDirectory().createDirectory();
    outFile.deleteFile();
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(outFile);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), rate, (unsigned int)2, 32, {}, 0));
        if (writer == nullptr)
            return fail("cannot write " + outFile.getFullPathName());
        stream.release();
        writer->writeFromAudioSampleBuffer(output, 0, output.getNumSamples());
    }

    const auto state = plugin->getState();
    const auto stateOut = optionValue(args, "--state-out");
    if (stateOut.isNotEmpty() &&
        !juce::File::getCurrentWorkingDirectory().getChildFile(stateOut).replaceWithData(state.getData(),
                                                                                         state.getSize()))
        return fail("cannot write state file " + stateOut);

    const auto pluginStateOut = optionValue(args, "--plugin-state-out");
    if (pluginStateOut.isNotEmpty())
    {
        const auto bytes = plugin->getPluginState();
        if (!fileArgument(pluginStateOut).replaceWithData(bytes.getData(), bytes.getSize()))
            return fail("cannot write state file " + pluginStateOut);
    }

    int nonFiniteParameters = 0;
    for (int i = 0; i < plugin->getNumParameters(); ++i)
        if (!std::isfinite(plugin->getParameter(i).value))
            ++nonFiniteParameters;

    const auto rms =
        output.getNumSamples() > 0 ? std::sqrt(sumSquares / (output.getNumSamples() * outputChannels)) : 0.0;
    print("wav: " + outFile.getFullPathName());
    print("samples: " + juce::String(output.getNumSamples()));
    print("peak: " + juce::String(peak, 6));
    print("rms: " + juce::String(rms, 6));
    print("nonfinite: " + juce::String(nonFinite));
    print("midi-out-events: " + juce::String(midiOutEvents));
    print("bypass-switches: " + juce::String(bypassSwitches));
    print("state-size: " + juce::String((int)state.getSize()));
    print("nonfinite-parameters: " + juce::String(nonFiniteParameters));
    return nonFinite == 0 ? 0 : 3;
}

int runRoundTripCommand(const juce::StringArray& args)
{
    juce::String error;
    auto first = load(args, 48000.0, 512, error);
    if (first == nullptr)
        return fail(error);
    if (!applyParameterSettings(*first, args, error))
        return fail(error);
    const auto state = first->getState();

    auto second = load(args, 48000.0, 512, error);
    if (second == nullptr)
        return fail(error);
    second->setState(state);
    const auto restored = second->getState();

    int mismatches = 0;
    for (int i = 0; i < first->getNumParameters(); ++i)
    {
        const auto a = first->getParameter(i);
        const auto b = second->getParameter(i);
        if (std::abs(a.value - b.value) > 1.0e-6f)
        {
            ++mismatches;
            print("mismatch " + juce::String(i) + " \"" + a.name + "\" " + juce::String(a.value, 6) +
                  " != " + juce::String(b.value, 6));
        }
    }
    const auto stateOut = optionValue(args, "--state-out");
    if (stateOut.isNotEmpty())
        juce::File::getCurrentWorkingDirectory().getChildFile(stateOut).replaceWithData(state.getData(),
                                                                                        state.getSize());

    print("state-size: " + juce::String((int)state.getSize()));
    print(juce::String("state-identical: ") + (state == restored ? "yes" : "no"));
    print("parameter-mismatches: " + juce::String(mismatches));
    return mismatches == 0 && state == restored ? 0 : 4;
}

namespace
{
bool isUniform(const juce::Image& image)
{
    const auto first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) != first)
                return false;
    return true;
}

bool writePicture(const juce::Image& picture, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (!picture.isValid() || !stream.openedOk() || !png.writeImageToStream(picture, stream))
        return false;
    stream.flush();
    return stream.getStatus().wasOk();
}

// One step of a user at the editor, as given to --do: "click:X,Y", "drag:X,Y,X2,Y2" (with the left
// button), "click:here" (where the pointer is), "move:X,Y" (the pointer alone) or "key:NAME" (an X key name
// such as space, Escape, a, with modifiers as ctrl+s), with positions in the window; "menu-click:PX,PY" (a
// click in the newest pop-up menu, at hundredths of its size); "dialog:open" and "dialog:close" (a window of
// the host's own that takes the keyboard while it is open); "window:TITLE" (waits for another program's
// window of that title, such as the zenity dialog the plug-in starts, and gives it the keyboard) and
// "window-gone:TITLE" (waits until no such window is shown), each at most 30 s.
bool performUserStep(unsigned long window, const juce::String& step)
{
    const auto kind = step.upToFirstOccurrenceOf(":", false, false);
    const auto rest = step.fromFirstOccurrenceOf(":", false, false);
    const auto numbers = juce::StringArray::fromTokens(rest, ",", {});
    if (kind == "click" && numbers.size() == 2)
        return x11::click(window, numbers[0].getIntValue(), numbers[1].getIntValue());
    if (kind == "drag" && numbers.size() == 4)
        return x11::drag(window, numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(),
                         numbers[3].getIntValue());
    if (step == "click:here")
        return x11::clickInPlace();
    if (kind == "move" && numbers.size() == 2)
        return x11::movePointer(window, numbers[0].getIntValue(), numbers[1].getIntValue());
    if (kind == "key" && rest.isNotEmpty())
        return x11::pressKey(rest);
    if (kind == "menu-click" && numbers.size() == 2)
        return x11::clickInNewestMenu(numbers[0].getIntValue(), numbers[1].getIntValue());
    if (step == "dialog:open")
        return x11::openDialog();
    if (step == "dialog:close")
        return x11::closeDialog(window);
    // A dialog program starts in its own time, slower on a loaded machine: the bound is a hang guard.
    constexpr int dialogProgramWaitMs = 30000;
    if (kind == "window" && rest.isNotEmpty())
        return x11::focusOtherProgramsWindow(rest, dialogProgramWaitMs);
    if (kind == "window-gone" && rest.isNotEmpty())
        return x11::awaitOtherProgramsWindowGone(rest, dialogProgramWaitMs);
    return false;
}

// The value of "|NAME=VALUE" in a step of --do, or an empty string.
juce::String stepOption(const juce::String& step, const juce::String& name)
{
    const auto marker = "|" + name + "=";
    return step.contains(marker)
               ? step.fromFirstOccurrenceOf(marker, false, false).upToFirstOccurrenceOf("|", false, false)
               : juce::String();
}

// The state "state:keep" took, for "state:restore".
juce::MemoryBlock keptState;

// "set:NAME=VALUE" as a step: the host changes a parameter (0..1), as its automation or a control
// surface would while the editor is open. "state:keep" takes the plug-in's state and "state:restore"
// gives it back later, as a host stores a preset of its own and recalls it.
bool performHostStep(HostedPlugin& plugin, const juce::String& step)
{
    if (step == "state:keep")
    {
        keptState = plugin.getState();
        return !keptState.isEmpty();
    }
    if (step == "state:restore")
    {
        if (keptState.isEmpty())
            return false;
        plugin.setState(keptState);
        return true;
    }
    const auto setting = step.fromFirstOccurrenceOf("set:", false, false);
    const auto index = plugin.findParameter(setting.upToFirstOccurrenceOf("=", false, false).trim());
    if (!step.startsWith("set:") || !setting.contains("=") || index < 0)
        return false;
    plugin.setParameter(index, parseValue(setting.fromFirstOccurrenceOf("=", false, false)));
    return true;
}

// "--watch <name>" options: the values of these parameters, printed before the first step and after
// each (what a preset step loaded shows in them).
juce::String watchedValues(HostedPlugin& plugin, const juce::StringArray& names)
{
    juce::StringArray values;
    for (const auto& name : names)
    {
        const auto index = plugin.findParameter(name);
        values.add(name.quoted() + "=" +
                   (index < 0 ? juce::String("?") : juce::String(plugin.getParameter(index).value, 6)));
    }
    return values.joinIntoString(" ");
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// The names of the process's threads other than the calling one, as the system lists them.
juce::StringArray otherThreadNames()
{
    juce::StringArray names;
    DIR* const tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return names;
    const auto self = juce::String((int)::syscall(SYS_gettid));
    while (const auto* entry = ::readdir(tasks))
    {
        const juce::String id(entry->d_name);
        if (id.startsWithChar('.') || id == self)
            continue;
        names.add(juce::File("/proc/self/task/" + id + "/comm").loadFileAsString().trim());
    }
    ::closedir(tasks);
    names.sort(false);
    return names;
}
} // namespace

int prepareEditorCommand(const juce::StringArray& args)
{
    if (optionValue(args, "--out").isEmpty())
        return fail("editor: --out <file.png> is required");
    juce::String error;
    if (!x11::open(error))
        return fail(error);
    return 0;
}

int runEditorCommand(const juce::StringArray& args)
{
    if (const auto exitCode = prepareEditorCommand(args); exitCode != 0)
        return exitCode;
    const auto out = optionValue(args, "--out");
    const int timeoutMs = optionValue(args, "--timeout-ms", "20000").getIntValue();
    juce::String error;

    int result = 0;
    {
        auto plugin = load(args, 48000.0, 512, error);
        if (plugin == nullptr)
            return fail(error);
        const auto stateIn = optionValue(args, "--state-in");
        if (stateIn.isNotEmpty())
        {
            juce::MemoryBlock state;
            if (!juce::File::getCurrentWorkingDirectory().getChildFile(stateIn).loadFileAsData(state))
                return fail("cannot read state file " + stateIn);
            plugin->setState(state);
        }
        if (!applyParameterSettings(*plugin, args, error))
            return fail(error);
        plugin->prepare(48000.0, 512);

        // What the plug-in holds before its editor opens, to show what opening it changed.
        const auto stateBefore = plugin->getState();
        std::vector<float> valuesBefore;
        for (int i = 0; i < plugin->getNumParameters(); ++i)
            valuesBefore.push_back(plugin->getParameter(i).value);

        auto editor = plugin->openEditorWindow(error);
        if (editor == nullptr)
            return fail(error);

        // The editor has painted when what the window shows is no longer one flat colour and two
        // looks a moment apart agree (its first frames may still be coming in).
        juce::Image picture, previous;
        bool settled = false;
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < (juce::uint32)timeoutMs)
        {
            editor->idle(150);
            picture = x11::capture(editor->getWindowId());
            if (picture.isValid() && !isUniform(picture) && sameImage(picture, previous))
            {
                settled = true;
                break;
            }
            previous = picture;
        }

        const auto size = x11::windowSize(editor->getWindowId());
        print("format: " + plugin->getFormatName());
        print("window: " + juce::String(size.getWidth()) + "x" + juce::String(size.getHeight()));
        print("painted: " + juce::String(picture.isValid() && !isUniform(picture) ? "yes" : "no"));
        print("settled: " + juce::String(settled ? "yes" : "no"));

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(out);
        if (!writePicture(picture, file))
            result = fail("cannot write the picture " + file.getFullPathName());
        else
            print("picture: " + file.getFullPathName());

        if (picture.isValid() && isUniform(picture))
            result = fail("the editor window stayed blank");

        // The keyboard as a DAW's window holds it: the host's window has the focus, then the user's
        // steps follow, each given time to be handled; after each, where the focus is and how many
        // key presses reached the host's window so far.
        const auto steps = optionValues(args, "--do");
        if (args.contains("--focus-host") || !steps.isEmpty())
        {
            const auto settleMs = optionValue(args, "--settle-ms", "400").getIntValue();
            const auto window = editor->getWindowId();
            x11::focusAndWatchKeys(window);
            x11::passKeysToPlugin(args.contains("--pass-keys"));
            editor->idle(settleMs);
            print("focus-0: " + x11::focusHolder(window));
            const auto watched = optionValues(args, "--watch");
            if (!watched.isEmpty())
                print("watch-0: " + watchedValues(*plugin, watched));
            // One step and the waits it names. Returns whether it was performed and how long the
            // focus it awaits (|focus=) took to arrive, in milliseconds, or nothing.
            struct Outcome
            {
                bool performed = false;
                std::optional<double> focusArrivedMs;
            };
            const auto runStep = [&](const juce::String& step)
            {
                Outcome outcome;
                const auto action = step.upToFirstOccurrenceOf("|", false, false);
                const auto menusAwaited = stepOption(step, "menus");
                const auto focusAwaited = stepOption(step, "focus");
                // "<step>|watch=changed": the step's effect includes a change of the watched values,
                // which a loaded machine may make late; the host waits for it (at most 5 s).
                const bool changeAwaited = stepOption(step, "watch") == "changed";
                const auto watchedBefore = changeAwaited ? watchedValues(*plugin, watched) : juce::String();
                std::optional<double> handedOverAt;
                if (action.startsWith("set:") || action.startsWith("state:"))
                    outcome.performed = performHostStep(*plugin, action);
                else if (action == "focus:editor")
                {
                    // Holds the server for 300 ms, time for the plug-in's timers to run into it
                    // while the editor idles; the focus is the editor's from when it is let go.
                    handedOverAt = x11::giveFocusToEditor(window, 300, [&editor] { editor->idle(10); });
                    outcome.performed = handedOverAt.has_value();
                }
                else
                    outcome.performed = performUserStep(window, action);
                const auto stepDone = handedOverAt.value_or(juce::Time::getMillisecondCounterHiRes());
                // "<step>|menus=N": the step's effect includes N open menus, which a loaded machine
                // may show late; the host waits for them (at most 10 s) before the settle time.
                if (menusAwaited.isNotEmpty())
                    for (int waited = 0; waited < 10000 && x11::openMenuCount() != menusAwaited.getIntValue();
                         waited += 50)
                        editor->idle(50);
                // "<step>|focus=WHERE": the step's effect includes the focus there, which the host
                // waits for (at most 5 s), looking often, before the settle time.
                if (focusAwaited.isNotEmpty())
                {
                    const auto waitStart = juce::Time::getMillisecondCounterHiRes();
                    for (;;)
                    {
                        const auto now = juce::Time::getMillisecondCounterHiRes();
                        if (x11::focusHolder(window) == focusAwaited)
                        {
                            outcome.focusArrivedMs = now - stepDone;
                            break;
                        }
                        if (now - waitStart >= 5000.0)
                            break;
                        editor->idle(1);
                    }
                }
                if (changeAwaited)
                    for (int waited = 0; waited < 5000 && watchedValues(*plugin, watched) == watchedBefore;
                         waited += 50)
                        editor->idle(50);
                editor->idle(settleMs);
                return outcome;
            };
            const auto failStep = [&result](const juce::String& step)
            {
                result =
                    fail("editor: cannot perform " + step.upToFirstOccurrenceOf("|", false, false).quoted() +
                         " (a click or key needs the XTEST extension, a menu click an open menu, a"
                         " setting a parameter of that name)");
            };

            for (int i = 0; i < steps.size(); ++i)
            {
                const auto n = juce::String(i + 1);
                auto outcome = runStep(steps[i]);
                if (!outcome.performed)
                    failStep(steps[i]);
                // "<step>|menus=N|again-from=K": a menu shows what it showed when it opened (the
                // preset menu a folder not yet read). Until N menus are open after the step, the
                // open menus are closed (Escape) and the steps from K to this one are performed
                // again, at most 10 times; the steps before this one print what their first
                // performance left.
                const auto againFrom = stepOption(steps[i], "again-from").getIntValue();
                const auto menusAwaited = stepOption(steps[i], "menus");
                if (againFrom >= 1 && againFrom <= i + 1 && menusAwaited.isNotEmpty())
                {
                    int again = 0;
                    for (; again < 10 && x11::openMenuCount() != menusAwaited.getIntValue(); ++again)
                    {
                        for (int escapes = 0; escapes < 10 && x11::openMenuCount() > 0; ++escapes)
                        {
                            const auto open = x11::openMenuCount();
                            x11::pressKey("Escape");
                            for (int waited = 0; waited < 10000 && x11::openMenuCount() >= open; waited += 50)
                                editor->idle(50);
                        }
                        for (int j = againFrom - 1; j <= i; ++j)
                            if (outcome = runStep(steps[j]); !outcome.performed)
                                failStep(steps[j]);
                    }
                    print("again-" + n + ": " + juce::String(again));
                }
                print("step-" + n + ": " + steps[i]);
                print("focus-" + n + ": " + x11::focusHolder(window));
                if (stepOption(steps[i], "focus").isNotEmpty())
                    print("focus-ms-" + n + ": " +
                          (outcome.focusArrivedMs ? juce::String(*outcome.focusArrivedMs, 1)
                                                  : juce::String("none")));
                print("host-keys-" + n + ": " + juce::String(x11::keyPressesSeen()));
                print("menus-" + n + ": " + juce::String(x11::openMenuCount()));
                if (!watched.isEmpty())
                    print("watch-" + n + ": " + watchedValues(*plugin, watched));
            }
        }

        print("x-errors: " + juce::String(x11::errorCount()));
        x11::countErrorsQuietly();
        editor.reset();

        juce::StringArray changed;
        for (int i = 0; i < plugin->getNumParameters(); ++i)
        {
            const auto parameter = plugin->getParameter(i);
            if (parameter.value != valuesBefore[(size_t)i])
                changed.add(parameter.name.quoted() + "=" + juce::String(valuesBefore[(size_t)i]) + "->" +
                            juce::String(parameter.value));
        }
        print("parameters-changed: " + juce::String(changed.size()) +
              (changed.isEmpty() ? juce::String() : " " + changed.joinIntoString(" ")));
        print(juce::String("state-unchanged: ") + (plugin->getState() == stateBefore ? "yes" : "no"));
        plugin->release();
    }
    // A DAW runs on after it has closed a plug-in and unloaded its library: a thread the plug-in
    // left running would then run on in code that is gone.
    print("threads-after-unload: " + otherThreadNames().joinIntoString(" "));
    x11::close();
    return result;
}
