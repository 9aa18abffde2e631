// How CharPointer_UTF8 reads, steps through and writes UTF-8, whether or not the bytes are
// well-formed: the patched juce_CharPointer_UTF8.h (cmake/juce-patches/juce_core_utf8.patch) includes
// this file ahead of the class and calls it from the class's own functions. It is copied beside the
// patched header into the build folder's juce_core (cmake/JuceCorePatch.cmake), and like that header
// it is compiled by every user of juce_core, inside JUCE's namespace.
//
// Bytes from outside (file names above all) are not always UTF-8. Each byte of a sequence that is
// not well-formed (a stray continuation byte, a lead byte without all its continuation bytes, an
// overlong form, an encoded surrogate, a value past U+10FFFF) reads as a value of its own, U+DC00
// plus the byte (U+DC80 to U+DCFF), and write() writes such a value as that byte again. Well-formed
// UTF-8 never decodes to a surrogate, so two texts whose bytes differ read as different characters:
// names that differ only in such bytes stay apart when they are compared, hashed or sorted, and each
// one still names its file.
//
// A sequence that is not well-formed takes exactly one byte, so the decoding never reads past a
// terminating null (which is no continuation byte), and a step never takes more bytes than its
// character takes when it is written again: a copy sized by decoding always holds a byte-for-byte
// copy.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace juce
{

struct Utf8Decoding
{
    struct Decoded
    {
        juce_wchar character;
        int numBytes;
    };

    static constexpr uint32 byteValueBase = 0xdc00;

    // The value that a byte from 0x80 reads as where it is not part of well-formed UTF-8.
    static constexpr juce_wchar valueOfByte(uint8 byte) noexcept
    {
        return (juce_wchar)(byteValueBase + byte);
    }

    static constexpr bool isByteThatIsNotUtf8(uint32 c) noexcept { return c - (byteValueBase + 0x80) < 0x80; }

    static bool isContinuationByte(char byte) noexcept { return ((uint8)byte & 0xc0) == 0x80; }

    forcedinline static int numBytesOfCharacterAt(const char* p) noexcept
    {
        return (uint8)*p < 0x80 ? 1 : numBytesNonAscii(p);
    }

    // The bytes that may follow a lead byte from E0 to FF in a well-formed form, the first of them and
    // how many: any continuation byte, but for E0 and F0 none of an overlong form (below U+0800 and
    // U+10000), for ED none of a surrogate (U+D800 to U+DFFF), for F4 none past U+10FFFF, and for F5
    // to FF none at all. Looked up rather than worked out, as one compare settles the byte.
    struct SecondByteRange
    {
        uint8 lowest, count;
    };

    static constexpr SecondByteRange secondByteRanges[32]{
        {0xa0, 0x20}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40},
        {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x20},
        {0x80, 0x40}, {0x80, 0x40}, {0x90, 0x30}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x40}, {0x80, 0x10},
        {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00},
        {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}};

    // Whether a lead byte from E0 and the byte after it begin a well-formed form of three bytes (a
    // lead byte below F0) or four.
    forcedinline static bool isSecondByteOf(uint32 lead, uint32 second) noexcept
    {
        const auto range = secondByteRanges[lead - 0xe0];
        return second - range.lowest < range.count;
    }

    // The bytes the character at p takes, for a first byte from 0x80: decodeNonAscii() for the
    // steps that need no value. Every well-formed form is settled here, inline where the text is
    // walked, by branches on the lead byte that a text of one script predicts; only bytes that are
    // not well-formed go out of line. That call also keeps the branches branches, where the
    // compiler would otherwise compute the length with conditional moves and make each step wait
    // for the bytes of the step before, rather than read on while they are checked. A byte is read
    // only when the one before it is a continuation byte, so never past a null.
    forcedinline static int numBytesNonAscii(const char* p) noexcept
    {
        const auto lead = (uint32)(uint8)p[0];
        const auto second = (uint32)(uint8)p[1];

        // No form is well-formed without a continuation byte next (a Latin-1 letter before ASCII).
        // The two-byte forms first: tested the other way round, the letters of Latin, Greek and
        // Cyrillic text took a third longer to step over.
        if ((second & 0xc0) == 0x80)
        {
            if (lead - 0xc2 < 0x1e)
                return 2;

            if (lead >= 0xe0 && isSecondByteOf(lead, second) && isContinuationByte(p[2]))
            {
                if (lead < 0xf0)
                    return 3;

                if (isContinuationByte(p[3]))
                    return 4;
            }
        }

        return decodeMultiByte(p).numBytes;
    }

    // The character at p and the bytes it takes.
    forcedinline static Decoded decode(const char* p) noexcept
    {
        const auto byte = (uint8)*p;
        return byte < 0x80 ? Decoded{(juce_wchar)byte, 1} : decodeNonAscii(p);
    }

    // The character at p, whose first byte is from 0x80, as numBytesNonAscii() steps over it: every
    // well-formed form decoded inline, the rest out of line.
    forcedinline static Decoded decodeNonAscii(const char* p) noexcept
    {
        const auto lead = (uint32)(uint8)p[0];
        const auto second = (uint32)(uint8)p[1];

        if (lead < 0xe0)
        {
            if (lead >= 0xc2 && (second & 0xc0) == 0x80)
                return {(juce_wchar)(((lead & 0x1f) << 6) | (second & 0x3f)), 2};
        }
        else if (isSecondByteOf(lead, second))
        {
            const auto third = (uint32)(uint8)p[2];

            if ((third & 0xc0) == 0x80)
            {
                const auto value = ((second & 0x3f) << 6) | (third & 0x3f);

                if (lead < 0xf0)
                    return {(juce_wchar)(((lead & 0x0f) << 12) | value), 3};

                const auto fourth = (uint32)(uint8)p[3];

                if ((fourth & 0xc0) == 0x80)
                    return {(juce_wchar)(((lead & 0x07) << 18) | (value << 6) | (fourth & 0x3f)), 4};
            }
        }

        return decodeMultiByte(p);
    }

    // Decodes the character that starts at p, whatever the bytes: called for those that are not
    // well-formed, every other form being decoded before the call.
    [[gnu::noinline, gnu::cold]] static Decoded decodeMultiByte(const char* p) noexcept
    {
        const auto lead = (uint32)(uint8)p[0];

        if (lead < 0x80)
            return {(juce_wchar)lead, 1};

        const Decoded notUtf8{(juce_wchar)(byteValueBase + lead), 1};
        int numExtraBytes = 0;
        uint32 value = 0, lowest = 0x80, highest = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            numExtraBytes = 1;
            value = lead & 0x1f;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            numExtraBytes = 2;
            value = lead & 0x0f;
            lowest = lead == 0xe0 ? 0xa0 : 0x80;  // shorter forms are overlong
            highest = lead == 0xed ? 0x9f : 0xbf; // D800-DFFF are surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            numExtraBytes = 3;
            value = lead & 0x07;
            lowest = lead == 0xf0 ? 0x90 : 0x80;  // shorter forms are overlong
            highest = lead == 0xf4 ? 0x8f : 0xbf; // beyond U+10FFFF
        }
        else
        {
            return notUtf8;
        }

        for (int i = 1; i <= numExtraBytes; ++i)
        {
            const auto next = (uint32)(uint8)p[i];

            if (next < lowest || next > highest)
                return notUtf8;

            value = (value << 6) | (next & 0x3f);
            lowest = 0x80;
            highest = 0xbf;
        }

        return {(juce_wchar)value, numExtraBytes + 1};
    }

    // Writes the character at dest and returns the byte after it. A value that stands for a byte
    // of a sequence that is not well-formed UTF-8 is written as that byte, so that text read from
    // bytes and written again holds the same bytes, wherever it went in between (UTF-16, UTF-32, a
    // case change).
    static char* write(char* dest, const juce_wchar charToWrite) noexcept
    {
        const auto c = (uint32)charToWrite;

        if (c < 0x80)
        {
            *dest++ = (char)c;
        }
        else if (c < 0x800)
        {
            *dest++ = (char)(0xc0 | (c >> 6));
            *dest++ = (char)(0x80 | (c & 0x3f));
        }
        else if (isByteThatIsNotUtf8(c))
        {
            *dest++ = (char)(c - byteValueBase);
        }
        else if (c < 0x10000)
        {
            *dest++ = (char)(0xe0 | (c >> 12));
            *dest++ = (char)(0x80 | ((c >> 6) & 0x3f));
            *dest++ = (char)(0x80 | (c & 0x3f));
        }
        else
        {
            *dest++ = (char)(0xf0 | (c >> 18));
            *dest++ = (char)(0x80 | ((c >> 12) & 0x3f));
            *dest++ = (char)(0x80 | ((c >> 6) & 0x3f));
            *dest++ = (char)(0x80 | (c & 0x3f));
        }

        return dest;
    }

    // The start of the character that ends at end, end being the start of a character or the
    // terminating null, reading none of the bytes more than bytesBefore back (the bytes of the text
    // before end, at least one). Continuation bytes belong to the character of the lead byte before
    // them only when that lead byte's form takes them all, as numBytesNonAscii() steps; otherwise
    // the last one stands alone, as it does going forwards. So the look-back stops at the first byte
    // that is not a continuation byte, no further back than four bytes (as JUCE's own step did), and
    // at the start of the text: a continuation byte there has no lead byte.
    forcedinline static const char* startOfCharacterBefore(const char* end,
                                                           const ptrdiff_t bytesBefore) noexcept
    {
        const auto last = (uint32)(uint8)end[-1];

        // ASCII, or a lead byte that has no continuation byte after it (end starts a character).
        if ((last & 0xc0) != 0x80)
            return end - 1;

        if (bytesBefore >= 2)
        {
            const auto before = (uint32)(uint8)end[-2];

            // Any lead byte from C2 to DF takes any continuation byte.
            if (before - 0xc2 < 0x1e)
                return end - 2;

            if ((before & 0xc0) == 0x80 && bytesBefore >= 3)
            {
                const auto third = (uint32)(uint8)end[-3];

                if (third >= 0xe0)
                {
                    if (third < 0xf0 && isSecondByteOf(third, before))
                        return end - 3;
                }
                else if ((third & 0xc0) == 0x80 && bytesBefore >= 4)
                {
                    const auto fourth = (uint32)(uint8)end[-4];

                    if (fourth - 0xf0 < 0x05 && isSecondByteOf(fourth, third))
                        return end - 4;
                }
            }
        }

        return startOfCharacterBeforeOutOfLine(end, bytesBefore);
    }

    // startOfCharacterBefore() where the bytes before end are not a well-formed form, looked at
    // again whatever they hold.
    [[gnu::noinline, gnu::cold]] static const char*
    startOfCharacterBeforeOutOfLine(const char* end, const ptrdiff_t bytesBefore) noexcept
    {
        const auto maxBack = bytesBefore > 3 ? 3 : (int)bytesBefore - 1;

        for (int back = 1; back <= maxBack && isContinuationByte(end[-back]); ++back)
        {
            const auto* const lead = end - back - 1;

            if (!isContinuationByte(*lead))
                return decodeMultiByte(lead).numBytes == back + 1 ? lead : end - 1;
        }

        return end - 1;
    }

    // Steps p forwards by up to maxChars characters, one at a time, stopping at the terminating
    // null, and returns the number of characters it stepped. One loop for every script: a separate
    // run over ASCII made names in other scripts pay for leaving it after every space.
    forcedinline static size_t stepEach(const char*& p, const size_t maxChars) noexcept
    {
        const char* d = p;
        size_t remaining = maxChars;

        for (; remaining > 0; --remaining)
        {
            const auto byte = (uint32)(uint8)*d;

            if (byte < 0x80)
            {
                if (byte == 0)
                    break;

                ++d;
            }
            else
            {
                d += numBytesNonAscii(d);
            }
        }

        p = d;
        return maxChars - remaining;
    }

    // Short texts are stepped one character at a time; past this many characters, long ones are
    // read in blocks (stepOverLongText()).
    static constexpr size_t charactersSteppedOneByOne = 16;

    // The number of characters up to the terminating null, counted as the steps forwards count
    // them whatever the bytes hold.
    static size_t length(const char* const text) noexcept
    {
        const char* d = text;
        const auto count = stepEach(d, charactersSteppedOneByOne);
        return *d == 0 ? count : count + lengthOfLongText(d);
    }

    // Steps p forwards by up to maxChars characters, stopping at the terminating null, and returns
    // the number of characters it stepped: substrings of long text step over thousands of them.
    static int advanceUpTo(const char*& p, const int maxChars) noexcept
    {
        if (maxChars <= 0)
            return 0;

        if ((size_t)maxChars <= 2 * charactersSteppedOneByOne)
            return (int)stepEach(p, (size_t)maxChars);

        return (int)advanceOverLongText(p, (size_t)maxChars);
    }

    [[gnu::noinline]] static size_t lengthOfLongText(const char* p) noexcept
    {
        return stepOverLongText(p, p + strlen(p), ~(size_t)0);
    }

    // A character takes at most four bytes, so the text past those of maxChars characters is not
    // looked at.
    [[gnu::noinline]] static size_t advanceOverLongText(const char*& p, const size_t maxChars) noexcept
    {
        const auto* const end = p + strnlen(p, 4 * maxChars);
        return stepOverLongText(p, end, maxChars);
    }

    // Steps p forwards by up to maxChars characters, as stepEach() does, where end is the
    // terminating null or lies past the last of those characters. Well-formed text is read 16
    // bytes at a time; where a block of it is not well-formed, the next characters are stepped one
    // at a time, and blocks are read again after them. Every byte read lies before end, or is
    // read by stepEach(), which stops at the null.
    static size_t stepOverLongText(const char*& p, const char* const end, const size_t maxChars) noexcept
    {
        size_t stepped = 0;

        for (;;)
        {
            const auto run = readWellFormedBlocks(p, p < end ? (size_t)(end - p) : 0, maxChars - stepped);
            p += run.numBytes;
            stepped += run.numCharacters;

            const auto toStep = std::min(maxChars - stepped, charactersSteppedOneByOne);
            const auto numStepped = stepEach(p, toStep);
            stepped += numStepped;

            if (numStepped < charactersSteppedOneByOne)
                return stepped; // the null, or maxChars stepped
        }
    }

    struct Run
    {
        size_t numBytes, numCharacters;
    };

    // Reads up to numBytes bytes from text, which starts a character and holds no null among them,
    // in whole blocks of 16, for as long as the blocks are well-formed UTF-8 and begin no more than
    // maxCharacters characters. Returns where it stopped, at the start of a character (before the
    // last character read, if that one goes on past the last block), and how many characters lie
    // before that: stepping one character at a time from text meets the same place after as many.
    // In well-formed text a character begins at every byte that is not a continuation byte.
    static Run readWellFormedBlocks(const char* const text, const size_t numBytes,
                                    const size_t maxCharacters) noexcept
    {
#if defined(__SSE2__)
        size_t at = 0, numCharacters = 0;
        __m128i previous = _mm_setzero_si128(); // nothing before text: it starts a character

        for (; numBytes - at >= 16; at += 16)
        {
            const auto block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));

            // ASCII after ASCII: 16 characters.
            size_t blockCharacters = 16;

            if (_mm_movemask_epi8(_mm_or_si128(block, previous)) != 0)
            {
                const auto numContinuationBytes = continuationBytesOfWellFormedBlock(block, previous);

                if (numContinuationBytes < 0)
                    break;

                blockCharacters -= (size_t)numContinuationBytes;
            }

            if (blockCharacters > maxCharacters - numCharacters)
                break;

            numCharacters += blockCharacters;
            previous = block;
        }

        // The last character read may take bytes past the last block: it is stepped from its start.
        if (at > 0)
        {
            auto lead = at - 1;

            while (isContinuationByte(text[lead]))
                --lead;

            const auto leadByte = (uint8)text[lead];
            const size_t leadBytes = leadByte < 0x80 ? 1 : leadByte < 0xe0 ? 2 : leadByte < 0xf0 ? 3 : 4;

            if (lead + leadBytes > at)
            {
                at = lead;
                --numCharacters;
            }
        }

        return {at, numCharacters};
#else
        (void)text;
        (void)numBytes;
        (void)maxCharacters;
        return {0, 0};
#endif
    }

#if defined(__SSE2__)
    // The number of continuation bytes in a block of 16 bytes, or -1 where they are not all part of
    // well-formed UTF-8 so far, given the 16 bytes before them (zeros before the start of the text).
    // The last character of the block may go on into the next one, which then holds the rest.
    // A continuation byte must follow a lead byte from C0 within one byte, from E0 within two, from
    // F0 within three, and nothing else may be one; C0, C1 and F5 to FF lead no form; and the byte
    // after E0, ED, F0 or F4 is held to the range that keeps the form from being overlong, a
    // surrogate or past U+10FFFF (as secondByteRanges).
    static int continuationBytesOfWellFormedBlock(const __m128i block, const __m128i previous) noexcept
    {
        const auto all = [](int value) { return _mm_set1_epi8((char)value); };
        const auto zero = _mm_setzero_si128();
        const auto oneBefore = _mm_or_si128(_mm_slli_si128(block, 1), _mm_srli_si128(previous, 15));
        const auto twoBefore = _mm_or_si128(_mm_slli_si128(block, 2), _mm_srli_si128(previous, 14));
        const auto threeBefore = _mm_or_si128(_mm_slli_si128(block, 3), _mm_srli_si128(previous, 13));

        // 80 to BF: as signed bytes, those below C0.
        const auto continuation = _mm_cmplt_epi8(block, all(0xc0));
        const auto demanded = _mm_or_si128(
            _mm_or_si128(_mm_subs_epu8(oneBefore, all(0xbf)), _mm_subs_epu8(twoBefore, all(0xdf))),
            _mm_subs_epu8(threeBefore, all(0xef)));
        // A continuation byte that no lead byte asks for, or a byte asked for that is not one.
        auto wrong = _mm_cmpeq_epi8(continuation, _mm_cmpeq_epi8(demanded, zero));

        wrong = _mm_or_si128(wrong, _mm_cmpeq_epi8(_mm_and_si128(block, all(0xfe)), all(0xc0)));
        wrong = _mm_or_si128(wrong, _mm_cmpeq_epi8(_mm_max_epu8(block, all(0xf5)), block));

        // Of the continuation bytes, 80 to 9F and 80 to 8F.
        const auto below0xa0 = _mm_cmpeq_epi8(_mm_and_si128(block, all(0x20)), zero);
        const auto below0x90 = _mm_cmpeq_epi8(_mm_and_si128(block, all(0x30)), zero);
        wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi8(oneBefore, all(0xe0)), below0xa0));
        wrong = _mm_or_si128(wrong, _mm_andnot_si128(below0xa0, _mm_cmpeq_epi8(oneBefore, all(0xed))));
        wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi8(oneBefore, all(0xf0)), below0x90));
        wrong = _mm_or_si128(wrong, _mm_andnot_si128(below0x90, _mm_cmpeq_epi8(oneBefore, all(0xf4))));

        if (_mm_movemask_epi8(wrong) != 0)
            return -1;

        const auto sums = _mm_sad_epu8(_mm_and_si128(continuation, all(1)), zero);
        return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif

    // Copies whole characters of src byte for byte, as many as fit into maxDestBytes with the
    // terminating null, and returns the null written (dest when maxDestBytes is 0: nothing written).
    static char* copyWithDestByteLimit(char* dest, const char* src, const size_t maxDestBytes) noexcept
    {
        if (maxDestBytes == 0)
            return dest;

        auto room = maxDestBytes - 1;

        while (*src != 0)
        {
            const auto numBytes = (size_t)numBytesOfCharacterAt(src);

            if (numBytes > room)
                break;

            memcpy(dest, src, numBytes);
            dest += numBytes;
            src += numBytes;
            room -= numBytes;
        }

        *dest = 0;
        return dest;
    }

    // Copies at most maxChars - 1 characters of src byte for byte, then a null, which it returns:
    // the copy takes no more bytes than the characters it copies take in the source.
    static char* copyWithCharLimit(char* dest, const char* src, int maxChars) noexcept
    {
        while (--maxChars > 0 && *src != 0)
        {
            const auto numBytes = numBytesOfCharacterAt(src);
            memcpy(dest, src, (size_t)numBytes);
            dest += numBytes;
            src += numBytes;
        }

        *dest = 0;
        return dest;
    }

    // Compares two UTF-8 texts. Two texts with the same bytes read as the same characters and
    // different bytes as different ones, so the common start is passed over byte by byte with no
    // decoding (sorted names share long starts: a folder's path and the name's first letters).
    // A template only so that CharPointer_UTF8 is complete where CharacterFunctions compares it.
    template <typename CharPointer>
    static int compare(const CharPointer first, const CharPointer second) noexcept
    {
        const char* const start = first.getAddress();
        const char* s1 = start;
        const char* s2 = second.getAddress();

        while (*s1 == *s2)
        {
            if (*s1 == 0)
                return 0;

            ++s1;
            ++s2;
        }

        // A byte that is not a continuation byte starts a character of its own and no decoding
        // looks past it, so the characters before it are the same in both: the comparison goes on
        // from there, back no further than the start.
        while (s1 != start && (isContinuationByte(*s1) || isContinuationByte(*s2)))
        {
            --s1;
            --s2;
        }

        return CharacterFunctions::compare(CharPointer(s1), CharPointer(s2));
    }

    // Whether the bytes are well-formed UTF-8 (no overlong form, encoded surrogate or value past
    // U+10FFFF), up to a null or the end of the given bytes, with no sequence cut off by that end.
    static bool isValidString(const char* dataToTest, int maxBytesToRead) noexcept
    {
        while (maxBytesToRead > 0 && *dataToTest != 0)
        {
            const auto lead = (uint8)*dataToTest;
            const auto length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;

            // A sequence cut off by the end is not looked at past it.
            if (length > maxBytesToRead)
                return false;

            const auto decoded = decode(dataToTest);

            if (decoded.numBytes != length || isByteThatIsNotUtf8((uint32)decoded.character))
                return false;

            dataToTest += length;
            maxBytesToRead -= length;
        }

        return true;
    }
};

} // namespace juce
