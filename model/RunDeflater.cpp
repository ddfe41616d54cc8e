#include "RunDeflater.h"

#include <zlib.h>

#include <array>
#include <bit>
#include <cstring>

namespace varnholt {

namespace {

// Deflate's longest copy, and the shortest worth coding as one.
constexpr size_t kLongestCopy = 258;
constexpr size_t kShortestCopy = 3;
constexpr int kEndOfBlock = 256;

struct TCode {
    uint32_t Bits = 0; // in the order they are written: the first in the lowest bit
    int Length = 0;
};

constexpr uint32_t Reversed(uint32_t Code, int Length) {
    uint32_t Result = 0;
    for (int i = 0; i < Length; ++i)
        Result |= ((Code >> i) & 1) << (Length - 1 - i);
    return Result;
}

// Deflate's fixed code of a literal/length symbol (0 to 287). Huffman codes are written
// from their highest bit, hence reversed here once.
constexpr TCode FixedCode(int Symbol) {
    if (Symbol < 144)
        return {Reversed(0x30 + Symbol, 8), 8};
    if (Symbol < 256)
        return {Reversed(0x190 + Symbol - 144, 9), 9};
    if (Symbol < 280)
        return {Reversed(Symbol - 256, 7), 7};
    return {Reversed(0xC0 + Symbol - 280, 8), 8};
}

constexpr auto kLiteralCodes = [] {
    std::array<TCode, 257> Codes{};
    for (int Symbol = 0; Symbol <= kEndOfBlock; ++Symbol)
        Codes[Symbol] = FixedCode(Symbol);
    return Codes;
}();

// A copy of Length (3 to 258) bytes from one byte back: its length symbol with its extra
// bits, then distance symbol 0 (a distance of 1, five zero bits).
constexpr auto kCopyCodes = [] {
    constexpr int kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr int kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    constexpr int kDistanceOneLength = 5;
    std::array<TCode, kLongestCopy + 1> Codes{};
    int Index = 0;
    for (int Length = static_cast<int>(kShortestCopy); Length <= static_cast<int>(kLongestCopy);
         ++Length) {
        while (Index + 1 < 29 && kBase[Index + 1] <= Length)
            ++Index;
        const TCode Symbol = FixedCode(257 + Index);
        const uint32_t Extra = static_cast<uint32_t>(Length - kBase[Index]);
        Codes[Length] = {Symbol.Bits | Extra << Symbol.Length,
                         Symbol.Length + kExtra[Index] + kDistanceOneLength};
    }
    return Codes;
}();

// The most a call codes: nine bits a byte at worst (a literal of 144 or more), the run left
// from the call before, and the bytes that the sink stores four at a time.
constexpr size_t CodedBound(size_t Length) {
    return Length + Length / 8 + 16;
}

} // namespace

// Where coded bits go: kept in locals while a piece of input is coded, so that the
// compiler can hold them in registers (stores through a byte pointer may alias members).
struct TBitSink {
    uint8_t* Out;
    uint64_t Bits; // not yet stored, the first in the lowest bit; fewer than 32
    int Count;

    void Put(const TCode& Code) {
        Bits |= static_cast<uint64_t>(Code.Bits) << Count;
        Count += Code.Length;
        if (Count >= 32) {
            if constexpr (std::endian::native == std::endian::little) {
                const uint32_t Low = static_cast<uint32_t>(Bits);
                std::memcpy(Out, &Low, 4);
            } else {
                for (int i = 0; i < 4; ++i)
                    Out[i] = static_cast<uint8_t>(Bits >> (8 * i));
            }
            Out += 4;
            Bits >>= 32;
            Count -= 32;
        }
    }
    // Repeats of Byte after itself: a copy, or the byte again when fewer than a copy takes.
    void PutRepeats(uint8_t Byte, size_t Repeats) {
        if (Repeats >= kShortestCopy) {
            Put(kCopyCodes[Repeats]);
        } else {
            for (size_t i = 0; i < Repeats; ++i)
                Put(kLiteralCodes[Byte]);
        }
    }
};

TRunDeflater::TRunDeflater() {
    // zlib's header: deflate with a 32 KB window, "fastest" level; then the one block, the
    // last (1), with fixed codes (01).
    FOut = {0x78, 0x01};
    FBits = 0b011;
    FBitCount = 3;
}

void TRunDeflater::Add(const uint8_t* Data, size_t Length) {
    FAdler = static_cast<uint32_t>(adler32_z(FAdler, Data, Length));
    TBitSink Sink = StartCoding(Length);
    const uint8_t* P = Data;
    const uint8_t* const End = Data + Length;
    int Last = FLast;
    size_t Run = FRun;
    while (P < End) {
        if (*P == Last) {
            const uint8_t* RunEnd = P + 1;
            while (RunEnd < End && *RunEnd == *P)
                ++RunEnd;
            Run += static_cast<size_t>(RunEnd - P);
            P = RunEnd;
            for (; Run >= kLongestCopy; Run -= kLongestCopy)
                Sink.Put(kCopyCodes[kLongestCopy]);
        } else {
            if (Run > 0) {
                Sink.PutRepeats(static_cast<uint8_t>(Last), Run);
                Run = 0;
            }
            Last = *P++;
            Sink.Put(kLiteralCodes[Last]);
        }
    }
    FLast = Last;
    FRun = Run;
    EndCoding(Sink);
}

void TRunDeflater::Finish() {
    TBitSink Sink = StartCoding(0);
    Sink.PutRepeats(static_cast<uint8_t>(FLast), FRun);
    FRun = 0;
    Sink.Put(kLiteralCodes[kEndOfBlock]);
    // The rest of the last byte stays zero.
    for (; Sink.Count > 0; Sink.Count -= 8) {
        *Sink.Out++ = static_cast<uint8_t>(Sink.Bits);
        Sink.Bits >>= 8;
    }
    Sink.Count = 0;
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        *Sink.Out++ = static_cast<uint8_t>(FAdler >> Shift);
    EndCoding(Sink);
}

TBitSink TRunDeflater::StartCoding(size_t Length) {
    const size_t Used = FOut.size();
    FOut.resize(Used + CodedBound(Length));
    return {FOut.data() + Used, FBits, FBitCount};
}

void TRunDeflater::EndCoding(TBitSink Sink) {
    FOut.resize(static_cast<size_t>(Sink.Out - FOut.data()));
    FBits = Sink.Bits;
    FBitCount = Sink.Count;
}

} // namespace varnholt
