// The VST 2 preset (.fxp) and bank (.fxb) file layout, as documented for VST 2.4 hosts.
// All fields are big-endian 32-bit values in the file; the structures below are the
// in-memory mirror that JUCE's VST3 client uses to read and write a VST2-compatible bank
// header in front of its state ("CcnK" chunk, "FBCh" opaque bank chunk).
//
// This header may be included inside a namespace, so it includes nothing itself.
#pragma once

typedef int fxStoreInt32;

enum
{
    cMagic = 0x43636e4b,           // 'CcnK'
    fMagic = 0x4678436b,           // 'FxCk': program of parameter values
    bankMagic = 0x4678426b,        // 'FxBk': bank of parameter programs
    chunkPresetMagic = 0x46504368, // 'FPCh': program as opaque chunk
    chunkBankMagic = 0x46424368,   // 'FBCh': bank as opaque chunk
    fxProgramNameLength = 28
};

// One program: a 56-byte header, then either parameter values or an opaque chunk.
struct fxProgram
{
    fxStoreInt32 chunkMagic; // 'CcnK'
    fxStoreInt32 byteSize;   // size of this structure after byteSize
    fxStoreInt32 fxMagic;    // 'FxCk' or 'FPCh'
    fxStoreInt32 version;    // format version (1)
    fxStoreInt32 fxID;       // plug-in unique id
    fxStoreInt32 fxVersion;  // plug-in version
    fxStoreInt32 numParams;
    char prgName[fxProgramNameLength];

    union
    {
        float params[1];
        struct
        {
            fxStoreInt32 size;
            char chunk[1];
        } data;
    } content;
};

// One bank: seven 32-bit fields, 128 reserved bytes and the chunk size, 160 bytes in all,
// then the parameter programs or the opaque chunk.
struct fxBank
{
    fxStoreInt32 chunkMagic; // 'CcnK'
    fxStoreInt32 byteSize;   // size of this structure after byteSize
    fxStoreInt32 fxMagic;    // 'FxBk' or 'FBCh'
    fxStoreInt32 version;    // 1, or 2 with currentProgram
    fxStoreInt32 fxID;       // plug-in unique id
    fxStoreInt32 fxVersion;  // plug-in version
    fxStoreInt32 numPrograms;
    char future[128]; // reserved; version 2 stores the current program in the first 4 bytes

    union
    {
        fxProgram programs[1];
        struct
        {
            fxStoreInt32 size;
            char chunk[1];
        } data;
    } content;
};
