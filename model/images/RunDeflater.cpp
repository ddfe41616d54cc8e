#include "RunDeflater.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace varnholt {

namespace {

// Deflate's longest copy, and the shortest worth coding as one.
constexpr size_t kLongestCopy = 258;
constexpr size_t kShortestCopy = 3;
constexpr int kEndOfBlock = 256;
constexpr int kLongestLiteralCode = 15;
constexpr int kLongestLengthCode = 7; // of the code lengths' own code
// A copy's distance, always 1: the only distance code, one bit long.
constexpr int kDistanceCodeLength = 1;

struct TCode {
    uint32_t Bits = 0; // in the order they are written: the first in the lowest bit
    int Length = 0;
};

// A copy length's symbol (257 to 285) and the extra bits after it.
struct TLengthSymbol {
    uint16_t Symbol = 0;
    uint8_t ExtraLength = 0;
    uint16_t Extra = 0;
};

constexpr auto kLengthSymbols = [] {
    constexpr int kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr int kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<TLengthSymbol, kLongestCopy + 1> Symbols{};
    int Index = 0;
    for (int Length = static_cast<int>(kShortestCopy); Length <= static_cast<int>(kLongestCopy);
         ++Length) {
        while (Index + 1 < 29 && kBase[Index + 1] <= Length)
            ++Index;
        Symbols[Length] = {static_cast<uint16_t>(257 + Index), static_cast<uint8_t>(kExtra[Index]),
                           static_cast<uint16_t>(Length - kBase[Index])};
    }
    return Symbols;
}();

constexpr uint32_t Reversed(uint32_t Code, int Length) {
    uint32_t Result = 0;
    for (int i = 0; i < Length; ++i)
        Result |= ((Code >> i) & 1) << (Length - 1 - i);
    return Result;
}

// Code lengths of at most MaxLength bits for Count symbols whose frequencies are Counts
// (0: not used, no code): a Huffman code, its deepest leaves lifted to MaxLength.
// At least two symbols get a code, so that the code is complete, as inflate wants.
void HuffmanLengths(const uint32_t* Counts, int Count, int MaxLength, uint8_t* Lengths) {
    std::vector<int> Leaves; // the used symbols, rarest first
    for (int Symbol = 0; Symbol < Count; ++Symbol)
        if (Counts[Symbol] > 0)
            Leaves.push_back(Symbol);
    for (int Symbol = 0; Leaves.size() < 2; ++Symbol)
        if (Counts[Symbol] == 0)
            Leaves.push_back(Symbol);
    std::stable_sort(Leaves.begin(), Leaves.end(),
                     [&](int A, int B) { return Counts[A] < Counts[B]; });
    const int N = static_cast<int>(Leaves.size());

    // The tree, by two queues: the leaves in order, and the inner nodes as they are made,
    // which come in order too. Nodes 0 to N - 1 are the leaves.
    std::vector<uint64_t> Weight(2 * N - 1);
    std::vector<int> Parent(2 * N - 1, 0);
    for (int i = 0; i < N; ++i)
        Weight[i] = Counts[Leaves[i]];
    int NextLeaf = 0, NextInner = N;
    const auto Lightest = [&](int Made) {
        if (NextLeaf < N && (NextInner >= Made || Weight[NextLeaf] <= Weight[NextInner]))
            return NextLeaf++;
        return NextInner++;
    };
    for (int Made = N; Made < 2 * N - 1; ++Made) {
        const int A = Lightest(Made);
        const int B = Lightest(Made);
        Weight[Made] = Weight[A] + Weight[B];
        Parent[A] = Parent[B] = Made;
    }
    std::vector<int> Depth(2 * N - 1, 0);
    std::array<int, 64> LengthCounts{};
    for (int Node = 2 * N - 3; Node >= 0; --Node) {
        Depth[Node] = Depth[Parent[Node]] + 1;
        if (Node < N)
            ++LengthCounts[std::min(Depth[Node], MaxLength)];
    }

    // Leaves deeper than MaxLength went to MaxLength, which overfills the code: each turn
    // takes one code of MaxLength away and splits a shorter one into two, one bit longer.
    uint64_t Kraft = 0;
    for (int Length = 1; Length <= MaxLength; ++Length)
        Kraft += static_cast<uint64_t>(LengthCounts[Length]) << (MaxLength - Length);
    for (; Kraft > (uint64_t{1} << MaxLength); --Kraft) {
        --LengthCounts[MaxLength];
        for (int Length = MaxLength - 1; Length > 0; --Length)
            if (LengthCounts[Length] > 0) {
                --LengthCounts[Length];
                LengthCounts[Length + 1] += 2;
                break;
            }
    }

    // The rarest symbols take the longest codes.
    std::fill(Lengths, Lengths + Count, 0);
    int Leaf = 0;
    for (int Length = MaxLength; Length > 0; --Length)
        for (int i = 0; i < LengthCounts[Length]; ++i)
            Lengths[Leaves[Leaf++]] = static_cast<uint8_t>(Length);
}

// The canonical codes of the lengths, as deflate assigns them.
void CanonicalCodes(const uint8_t* Lengths, int Count, TCode* Codes) {
    std::array<uint32_t, kLongestLiteralCode + 2> Next{}, PerLength{};
    for (int Symbol = 0; Symbol < Count; ++Symbol)
        ++PerLength[Lengths[Symbol]];
    PerLength[0] = 0;
    uint32_t Code = 0;
    for (int Length = 1; Length <= kLongestLiteralCode; ++Length) {
        Code = (Code + PerLength[Length - 1]) << 1;
        Next[Length] = Code;
    }
    for (int Symbol = 0; Symbol < Count; ++Symbol)
        Codes[Symbol] =
            Lengths[Symbol] == 0
                ? TCode{}
                : TCode{Reversed(Next[Lengths[Symbol]]++, Lengths[Symbol]), Lengths[Symbol]};
}

// A code length as deflate's header sends it: a length (0 to 15), or a repeat (16: the one
// before, 17 and 18: zeros) with its extra bits.
struct TLengthCode {
    uint8_t Symbol = 0;
    uint8_t Extra = 0;
};

// The lengths run-length coded as deflate's header does.
std::vector<TLengthCode> RunLengthCoded(const std::vector<uint8_t>& Lengths) {
    std::vector<TLengthCode> Coded;
    for (size_t At = 0; At < Lengths.size();) {
        const uint8_t Value = Lengths[At];
        size_t Run = 1;
        while (At + Run < Lengths.size() && Lengths[At + Run] == Value)
            ++Run;
        At += Run;
        if (Value == 0) {
            for (; Run >= 11; Run -= std::min<size_t>(Run, 138))
                Coded.push_back({18, static_cast<uint8_t>(std::min<size_t>(Run, 138) - 11)});
            if (Run >= 3) {
                Coded.push_back({17, static_cast<uint8_t>(Run - 3)});
                Run = 0;
            }
        } else {
            Coded.push_back({Value, 0});
            --Run;
            for (; Run >= 3; Run -= std::min<size_t>(Run, 6))
                Coded.push_back({16, static_cast<uint8_t>(std::min<size_t>(Run, 6) - 3)});
        }
        for (; Run > 0; --Run)
            Coded.push_back({Value, 0});
    }
    return Coded;
}

// Run repeats of Last after itself, coded from Codes[Used] on: one copy, or Last again
// when fewer than a copy takes. Returns the codes used.
inline size_t CodeRepeats(uint16_t* Codes, size_t Used, uint32_t* Counts, int Last, size_t Run) {
    if (Run >= kShortestCopy) {
        Codes[Used++] = static_cast<uint16_t>(256 + Run);
        ++Counts[kLengthSymbols[Run].Symbol];
        return Used;
    }
    for (size_t i = 0; i < Run; ++i) {
        Codes[Used++] = static_cast<uint16_t>(Last);
        ++Counts[Last];
    }
    return Used;
}

// The bytes a block's codes take, by their counts and lengths, and its header at most
// (3 + 14 + 19 x 3 bits, and 287 lengths of at most 7 + 7 bits), rounded up.
size_t BlockBound(const uint32_t* Counts, const uint8_t* Lengths, int Count) {
    uint64_t Bits = 0;
    for (int Symbol = 0; Symbol < Count; ++Symbol)
        Bits += uint64_t{Counts[Symbol]} * Lengths[Symbol];
    // Each copy's extra bits and distance: every length symbol once, at its shortest length.
    for (size_t Length = kShortestCopy; Length <= kLongestCopy; ++Length)
        if (kLengthSymbols[Length].Extra == 0)
            Bits += uint64_t{Counts[kLengthSymbols[Length].Symbol]} *
                    (kLengthSymbols[Length].ExtraLength + kDistanceCodeLength);
    return static_cast<size_t>(Bits / 8) + 1024;
}

} // namespace

// Where coded bits go: kept in locals while a block is written, so that the compiler can
// hold them in registers (stores through a byte pointer may alias members).
struct TBitSink {
    uint8_t* Out;
    uint64_t Bits; // not yet stored, the first in the lowest bit; fewer than 32
    int Count;

    void Put(uint32_t Code, int Length) {
        Bits |= static_cast<uint64_t>(Code) << Count;
        Count += Length;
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
    void Put(const TCode& Code) { Put(Code.Bits, Code.Length); }
};

TRunDeflater::TRunDeflater() : FCodes(kFirstCodeRoom + kCodeSlack) {
    // zlib's header: deflate with a 32 KB window, "fastest" level.
    FOut = {0x78, 0x01};
}

void TRunDeflater::Add(const uint8_t* Data, size_t Length) {
    FAdler = static_cast<uint32_t>(adler32_z(FAdler, Data, Length));
    while (Length > 0) {
        // The room for a block's codes grows as its codes come, up to a whole block: a
        // small picture (a sprite's frame) takes no more memory than its codes need.
        size_t Room = FCodes.size() - kCodeSlack;
        if (FCodeCount >= Room && Room < kRunBlockSymbols) {
            Room = std::min(2 * FCodeCount, kRunBlockSymbols); // FCodeCount >= 4,096
            FCodes.resize(Room + kCodeSlack);
        }
        // A byte makes one code at most, a run's end two more.
        const size_t Piece = std::min(Length, Room - std::min(FCodeCount, Room));
        Parse(Data, Piece);
        Data += Piece;
        Length -= Piece;
        if (FCodeCount >= kRunBlockSymbols)
            EndBlock(false);
    }
}

namespace {

// 0x80 in each byte of X that is zero, 0 in every other (exact, unlike the shorter test
// that may flag a byte above a zero one).
inline uint64_t ZeroBytes(uint64_t X) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    return ~(((X & kLow7) + kLow7) | X | kLow7);
}

inline uint64_t Load8(const uint8_t* P) {
    uint64_t Word;
    std::memcpy(&Word, P, 8);
    return Word;
}

// Where the literals that begin at From (a byte that repeats nothing) end: at the first
// copy, the first byte that repeats the one before it for the third time in a row, or
// three bytes before End, whose run may go on in the next piece (From + 1 at least).
const uint8_t* NextCopy(const uint8_t* From, const uint8_t* End) {
    const uint8_t* Q = From + 1; // a copy starts at Q when Q[-1] = Q[0] = Q[1] = Q[2]
    if constexpr (std::endian::native == std::endian::little) {
        for (; End - Q >= 10; Q += 8) {
            const uint64_t Before = Load8(Q - 1);
            const uint64_t Here = Load8(Q);
            const uint64_t Next = Load8(Q + 1);
            const uint64_t Copies =
                ZeroBytes(Here ^ Before) & ZeroBytes(Next ^ Here) & ZeroBytes(Load8(Q + 2) ^ Next);
            if (Copies != 0)
                return Q + (std::countr_zero(Copies) >> 3);
        }
    }
    for (; End - Q >= 3; ++Q)
        if (Q[-1] == Q[0] && Q[0] == Q[1] && Q[1] == Q[2])
            return Q;
    return End - From > 4 ? End - 3 : From + 1;
}

} // namespace

void TRunDeflater::Parse(const uint8_t* Data, size_t Length) {
    uint16_t* Codes = FCodes.data();
    size_t Used = FCodeCount;
    uint32_t* Counts = FSymbolCounts.data();
    int Last = FLast;
    size_t Run = FRun;
    const uint8_t* P = Data;
    const uint8_t* const End = Data + Length;
    while (P < End) {
        if (*P == Last) {
            const uint8_t* RunEnd = P + 1;
            while (RunEnd < End && *RunEnd == *P)
                ++RunEnd;
            Run += static_cast<size_t>(RunEnd - P);
            P = RunEnd;
            for (; Run >= kLongestCopy; Run -= kLongestCopy)
                Used = CodeRepeats(Codes, Used, Counts, Last, kLongestCopy);
        } else {
            if (Run > 0) {
                Used = CodeRepeats(Codes, Used, Counts, Last, Run);
                Run = 0;
            }
            // Every byte before the next copy codes as itself (one or two repeats do too),
            // in a loop that asks nothing of each byte.
            const uint8_t* const Copy = NextCopy(P, End);
            for (; P < Copy; ++P) {
                Codes[Used++] = *P;
                ++Counts[*P];
            }
            Last = P[-1];
        }
    }
    FCodeCount = Used;
    FLast = Last;
    FRun = Run;
}

void TRunDeflater::Finish() {
    FCodeCount = CodeRepeats(FCodes.data(), FCodeCount, FSymbolCounts.data(), FLast, FRun);
    FRun = 0;
    EndBlock(true);
    TBitSink Sink = StartCoding(8);
    // The rest of the last byte stays zero.
    for (; Sink.Count > 0; Sink.Count -= 8) {
        *Sink.Out++ = static_cast<uint8_t>(Sink.Bits);
        Sink.Bits >>= 8;
    }
    Sink.Count = 0;
    Sink.Bits = 0;
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        *Sink.Out++ = static_cast<uint8_t>(FAdler >> Shift);
    EndCoding(Sink);
}

void TRunDeflater::EndBlock(bool Last) {
    FSymbolCounts[kEndOfBlock] = 1;
    uint8_t Lengths[kSymbolCount];
    HuffmanLengths(FSymbolCounts.data(), kSymbolCount, kLongestLiteralCode, Lengths);
    TCode Codes[kSymbolCount];
    CanonicalCodes(Lengths, kSymbolCount, Codes);
    int LiteralCount = kSymbolCount;
    while (LiteralCount > 257 && Lengths[LiteralCount - 1] == 0)
        --LiteralCount;

    // The header's code lengths: the literals' and lengths', then the one distance's.
    std::vector<uint8_t> Sent(Lengths, Lengths + LiteralCount);
    Sent.push_back(kDistanceCodeLength);
    const std::vector<TLengthCode> SentCoded = RunLengthCoded(Sent);
    constexpr int kLengthSymbolCount = 19;
    uint32_t LengthCounts[kLengthSymbolCount] = {};
    for (const TLengthCode& Code : SentCoded)
        ++LengthCounts[Code.Symbol];
    uint8_t LengthLengths[kLengthSymbolCount];
    HuffmanLengths(LengthCounts, kLengthSymbolCount, kLongestLengthCode, LengthLengths);
    TCode LengthCodes[kLengthSymbolCount];
    CanonicalCodes(LengthLengths, kLengthSymbolCount, LengthCodes);
    static constexpr uint8_t kSentOrder[kLengthSymbolCount] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    int LengthLengthCount = kLengthSymbolCount;
    while (LengthLengthCount > 4 && LengthLengths[kSentOrder[LengthLengthCount - 1]] == 0)
        --LengthLengthCount;

    TBitSink Sink = StartCoding(BlockBound(FSymbolCounts.data(), Lengths, kSymbolCount));
    Sink.Put(Last ? 1 : 0, 1);
    Sink.Put(2, 2); // Huffman codes of its own
    Sink.Put(static_cast<uint32_t>(LiteralCount - 257), 5);
    Sink.Put(0, 5); // one distance code
    Sink.Put(static_cast<uint32_t>(LengthLengthCount - 4), 4);
    for (int i = 0; i < LengthLengthCount; ++i)
        Sink.Put(LengthLengths[kSentOrder[i]], 3);
    static constexpr int kRepeatExtraLength[3] = {2, 3, 7}; // of symbols 16, 17, 18
    for (const TLengthCode& Code : SentCoded) {
        Sink.Put(LengthCodes[Code.Symbol]);
        if (Code.Symbol >= 16)
            Sink.Put(Code.Extra, kRepeatExtraLength[Code.Symbol - 16]);
    }

    for (size_t i = 0; i < FCodeCount; ++i) {
        const uint16_t Code = FCodes[i];
        if (Code < 256) {
            Sink.Put(Codes[Code]);
        } else {
            const TLengthSymbol& Copy = kLengthSymbols[Code - 256];
            Sink.Put(Codes[Copy.Symbol]);
            // The extra bits, then distance code 0, which is the single bit 0.
            Sink.Put(Copy.Extra, Copy.ExtraLength + kDistanceCodeLength);
        }
    }
    Sink.Put(Codes[kEndOfBlock]);
    EndCoding(Sink);
    FCodeCount = 0;
    FSymbolCounts.fill(0);
}

TBitSink TRunDeflater::StartCoding(size_t Bytes) {
    const size_t Used = FOut.size();
    FOut.resize(Used + Bytes);
    return {FOut.data() + Used, FBits, FBitCount};
}

void TRunDeflater::EndCoding(TBitSink Sink) {
    FOut.resize(static_cast<size_t>(Sink.Out - FOut.data()));
    FBits = Sink.Bits;
    FBitCount = Sink.Count;
}

} // namespace varnholt
