/* A minimal VST 2.4 host in plain C: it loads a VST2 plug-in with dlopen, speaks to it with the
 * interface's own numbers (written out here, independent of the headers the plug-in was built
 * with, so that a wrong number on either side shows) and prints what it answers as "key: value"
 * lines. It also records every call the plug-in makes to it.
 *
 *   quendel-vst2-probe <plugin.so>
 *
 * The numbers are the VST 2.4 ones as open hosts and headers document them (Ardour's vestige.h,
 * pipelined/vst2's opcode.go, vst.net's Jacobi.Vst.Core enums). */
#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Host to plug-in. */
enum
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effGetParamDisplay = 7,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effSetBypass = 44,
    effCanDo = 51,
    effGetTailSize = 52,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effGetCurrentMidiProgram = 63,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

/* Plug-in to host. */
enum
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterLastOpcode = 49 /* audioMasterGetInputSpeakerArrangement */
};

#define EFFECT_MAGIC 0x56737450 /* 'VstP' */
#define MIDI_EVENT_TYPE 1
#define SAMPLE_RATE 48000
#define BLOCK_SIZE 512

typedef struct Effect Effect;
typedef intptr_t (*Dispatcher)(Effect*, int32_t, int32_t, intptr_t, void*, float);
typedef intptr_t (*HostCallback)(Effect*, int32_t, int32_t, intptr_t, void*, float);
typedef void (*Process)(Effect*, float**, float**, int32_t);

/* The effect structure as 64-bit Linux lays it out. */
struct Effect
{
    int32_t magic;
    Dispatcher dispatcher;
    void* process; /* deprecated accumulating process */
    void (*setParameter)(Effect*, int32_t, float);
    float (*getParameter)(Effect*, int32_t);
    int32_t numPrograms, numParams, numInputs, numOutputs;
    int32_t flags;
    intptr_t reserved1, reserved2;
    int32_t initialDelay, realQualities, offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID, version;
    Process processReplacing;
    void* processDoubleReplacing;
    char future[56];
};

typedef struct
{
    int32_t type, byteSize, deltaFrames, flags, noteLength, noteOffset;
    unsigned char midiData[4];
    char detune, noteOffVelocity, reserved1, reserved2;
} MidiEvent;

typedef struct
{
    int32_t numEvents;
    intptr_t reserved;
    void* events[8];
} Events;

/* Pin properties: label[64], flags, arrangement type, short label[8], then room to spare. */
typedef struct
{
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
} PinProperties;

/* Every call the plug-in made to the host, in order: opcode and index. */
#define MAX_RECORDED 4096
static int32_t recorded[MAX_RECORDED], recordedIndex[MAX_RECORDED];
static int recordedCount = 0;

static intptr_t hostCallback(Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                             float opt)
{
    (void)effect;
    (void)value;
    (void)ptr;
    (void)opt;
    if (recordedCount < MAX_RECORDED)
    {
        recorded[recordedCount] = opcode;
        recordedIndex[recordedCount++] = index;
    }

    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return SAMPLE_RATE;
    case audioMasterGetBlockSize:
        return BLOCK_SIZE;
    case audioMasterGetCurrentProcessLevel:
        return 2; /* real-time */
    default:
        return 0;
    }
}

static Effect* effect = NULL;

static intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

/* Prints the calls recorded since 'from', in order, as "opcode/index" on one line. */
static void printRecorded(const char* key, int from)
{
    printf("%s:", key);
    for (int i = from; i < recordedCount; ++i)
        printf(" %d/%d", recorded[i], recordedIndex[i]);
    printf("\n");
}

/* Lets the plug-in's message loop run (timers, deferred updates): the host's idle call drives it. */
static void idle(int times)
{
    const struct timespec pause = {0, 5 * 1000 * 1000};
    for (int i = 0; i < times; ++i)
    {
        dispatch(effEditIdle, 0, 0, NULL, 0.0f);
        nanosleep(&pause, NULL);
    }
}

static void sendMidi(unsigned char status, unsigned char data1, unsigned char data2)
{
    MidiEvent event;
    memset(&event, 0, sizeof event);
    event.type = MIDI_EVENT_TYPE;
    event.byteSize = (int32_t)sizeof event;
    event.midiData[0] = status;
    event.midiData[1] = data1;
    event.midiData[2] = data2;
    Events events;
    memset(&events, 0, sizeof events);
    events.numEvents = 1;
    events.events[0] = &event;
    dispatch(effProcessEvents, 0, 0, &events, 0.0f);
}

/* Renders 'blocks' blocks and returns the largest absolute sample. */
static float render(int blocks)
{
    static float left[BLOCK_SIZE], right[BLOCK_SIZE], silence[BLOCK_SIZE];
    float* outputs[2] = {left, right};
    float* inputs[2] = {silence, silence};
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        effect->processReplacing(effect, inputs, outputs, BLOCK_SIZE);
        for (int i = 0; i < BLOCK_SIZE; ++i)
        {
            peak = fmaxf(peak, fabsf(left[i]));
            peak = fmaxf(peak, fabsf(right[i]));
        }
    }
    return peak;
}

static void printPins(const char* key, int32_t opcode, int count)
{
    for (int pin = 0; pin < count; ++pin)
    {
        PinProperties properties;
        memset(&properties, 0, sizeof properties);
        const intptr_t answer = dispatch(opcode, pin, 0, &properties, 0.0f);
        properties.label[sizeof properties.label - 1] = 0;
        if (answer == 0)
            printf("%s-%d: none\n", key, pin);
        else
            printf("%s-%d: flags=0x%x arrangement=%d label=%s\n", key, pin, (unsigned)properties.flags,
                   (int)properties.arrangementType, properties.label);
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <plugin.so>\n", argv[0]);
        return 2;
    }

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL)
    {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    typedef Effect* (*Entry)(HostCallback);
    Entry entry = (Entry)dlsym(library, "VSTPluginMain");
    if (entry == NULL)
        entry = (Entry)dlsym(library, "main");
    if (entry == NULL)
    {
        fprintf(stderr, "no VST2 entry point in %s\n", argv[1]);
        return 1;
    }

    effect = entry(hostCallback);
    if (effect == NULL || effect->magic != EFFECT_MAGIC)
    {
        fprintf(stderr, "the entry point returned no effect\n");
        return 1;
    }
    dispatch(effOpen, 0, 0, NULL, 0.0f);
    printf("vst-version: %ld\n", (long)dispatch(effGetVstVersion, 0, 0, NULL, 0.0f));
    printf("parameters: %d\n", effect->numParams);
    printf("outputs: %d\n", effect->numOutputs);

    /* Queries a host makes while scanning and inserting the plug-in. */
    printf("can-do-bypass: %ld\n", (long)dispatch(effCanDo, 0, 0, (void*)"bypass", 0.0f));
    printf("tail-size: %ld\n", (long)dispatch(effGetTailSize, 0, 0, NULL, 0.0f));
    printf("keys-required: %ld\n", (long)dispatch(effKeysRequired, 0, 0, NULL, 0.0f));
    printf("midi-input-channels: %ld\n", (long)dispatch(effGetNumMidiInputChannels, 0, 0, NULL, 0.0f));
    printf("midi-output-channels: %ld\n", (long)dispatch(effGetNumMidiOutputChannels, 0, 0, NULL, 0.0f));
    printf("current-midi-program: %ld\n", (long)dispatch(effGetCurrentMidiProgram, 0, 0, NULL, 0.0f));
    printPins("output-pin", effGetOutputProperties, effect->numOutputs + 1);
    printPins("input-pin", effGetInputProperties, 1);

    dispatch(effSetSampleRate, 0, 0, NULL, (float)SAMPLE_RATE);
    dispatch(effSetBlockSize, 0, BLOCK_SIZE, NULL, 0.0f);
    dispatch(effMainsChanged, 0, 1, NULL, 0.0f);
    idle(2);

    /* The host's bypass switch: a note played while bypassed stays silent, one played after it
     * is switched off sounds. */
    printf("bypass-on-answer: %ld\n", (long)dispatch(effSetBypass, 0, 1, NULL, 0.0f));
    sendMidi(0x90, 60, 110);
    printf("bypassed-peak: %.6f\n", render(40));
    sendMidi(0x80, 60, 0);
    render(2);
    printf("bypass-off-answer: %ld\n", (long)dispatch(effSetBypass, 0, 0, NULL, 0.0f));
    render(2);
    sendMidi(0x90, 64, 110);
    printf("playing-peak: %.6f\n", render(40));
    sendMidi(0x80, 64, 0);
    render(20);

    /* A parameter moved from outside the host's own calls (a MIDI controller through the
     * plug-in's MIDI learn would do the same): here the state the plug-in itself wrote, with one
     * parameter changed, is loaded back. What the plug-in tells the host about it is recorded. */
    {
        void* chunk = NULL;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &chunk, 0.0f);
        char* saved = (size > 0 && chunk != NULL) ? malloc((size_t)size) : NULL;
        if (saved != NULL)
            memcpy(saved, chunk, (size_t)size);

        char before[256] = {0}, changed[256] = {0}, restored[256] = {0};
        const int index = effect->numParams > 1 ? 1 : 0;
        dispatch(effGetParamDisplay, index, 0, before, 0.0f);
        const float old = effect->getParameter(effect, index);
        effect->setParameter(effect, index, old < 0.5f ? 0.9f : 0.1f);
        idle(4);
        dispatch(effGetParamDisplay, index, 0, changed, 0.0f);

        const int from = recordedCount;
        if (saved != NULL)
            dispatch(effSetChunk, 0, size, saved, 0.0f);
        idle(40);
        dispatch(effGetParamDisplay, index, 0, restored, 0.0f);
        before[255] = changed[255] = restored[255] = 0;
        printf("state-size: %ld\n", (long)size);
        printf("state-parameter: %d\n", index);
        printf("state-display: %s | %s | %s\n", before, changed, restored);
        printRecorded("state-load-calls", from);
        free(saved);
    }

    /* The host selects a program. */
    {
        const int from = recordedCount;
        dispatch(effSetProgram, 0, 0, NULL, 0.0f);
        idle(40);
        printf("program: %ld\n", (long)dispatch(effGetProgram, 0, 0, NULL, 0.0f));
        printRecorded("program-change-calls", from);
    }

    dispatch(effMainsChanged, 0, 0, NULL, 0.0f);
    /* Every distinct opcode the plug-in called the host with, in ascending order. */
    printf("host-opcodes:");
    for (int32_t last = -1;;)
    {
        int32_t next = INT32_MAX;
        for (int i = 0; i < recordedCount; ++i)
            if (recorded[i] > last && recorded[i] < next)
                next = recorded[i];
        if (next == INT32_MAX)
            break;
        printf(" %d", next);
        last = next;
    }
    printf("\n");
    printf("host-opcode-limit: %d\n", audioMasterLastOpcode);

    dispatch(effClose, 0, 0, NULL, 0.0f);
    dlclose(library);
    printf("closed: yes\n");
    return 0;
}
