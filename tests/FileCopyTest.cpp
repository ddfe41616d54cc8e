// The copy between streams that the archives use to unpack and to make: the kernel's copy
// between open files, the copy through memory for any other stream, and what each gives
// back when the source ends early or the target takes fewer bytes.
#include "PCXTestImages.h"
#include "TestFiles.h"

#include "platform/Errors.h"
#include "platform/FileCopy.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace varnholt::test {
namespace {

TBytes Counting(size_t Size) {
    TBytes Bytes(Size);
    std::iota(Bytes.begin(), Bytes.end(), uint8_t{1});
    return Bytes;
}

// A stream of the given bytes: memory, or a file in Folder opened as the archives open
// theirs (a source for reading, a target as an unpacked entry's file).
std::unique_ptr<TStream> StreamOf(bool File, bool Target, const TBytes& Bytes,
                                  const std::string& Path) {
    if (File && !Target) {
        WriteFileBytes(Path, Bytes);
        return std::make_unique<TFileStream>(Path, TFileMode::fmOpenReadShareDenyWrite);
    }
    std::unique_ptr<TStream> Stream;
    if (File)
        Stream = std::make_unique<TFileStream>(Path, TFileMode::fmCreateFresh);
    else
        Stream = std::make_unique<TMemoryStream>();
    Stream->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return Stream;
}

TBytes ContentOf(TMemoryStream& Stream) {
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

struct TCopyCase {
    const char* Label;
    bool FromFile, ToFile;
    int64_t FromPos, ToPos, Count;
    int64_t Copied; // the source holds 3 MiB: more than one piece of the memory copy
};

TEST(CopyBetweenStreams, CopiesTheSpanBetweenFilesAndMemoryInEveryPairing) {
    const int64_t Size = 3 << 20;
    const TBytes Source = Counting(static_cast<size_t>(Size));
    for (const TCopyCase& C : {
             TCopyCase{"file to file", true, true, 5, 7, Size - 5, Size - 5},
             TCopyCase{"memory to file", false, true, 5, 7, Size - 5, Size - 5},
             TCopyCase{"file to memory", true, false, 5, 7, Size - 5, Size - 5},
             TCopyCase{"memory to memory", false, false, 5, 7, Size - 5, Size - 5},
             TCopyCase{"file ends early", true, true, Size - 10, 0, 100, 10},
             TCopyCase{"memory ends early", false, false, Size - 10, 0, 100, 10},
             TCopyCase{"nothing asked", false, true, 0, 0, 0, 0},
         }) {
        TScratchFolder Folder;
        auto From = StreamOf(C.FromFile, false, Source, Folder / "from");
        auto To = StreamOf(C.ToFile, true, TBytes(3, 0xEE), Folder / "to");
        std::vector<uint8_t> Scratch;
        EXPECT_EQ(CopyBetweenStreams(*From, C.FromPos, *To, C.ToPos, C.Count, Scratch), C.Copied)
            << C.Label;
        TBytes Expected(3, 0xEE);
        if (C.Copied > 0) {
            Expected.resize(static_cast<size_t>(C.ToPos), 0);
            Expected.insert(Expected.end(), Source.begin() + C.FromPos,
                            Source.begin() + C.FromPos + C.Copied);
        }
        const TBytes Got =
            C.ToFile ? ReadFileBytes(Folder / "to") : ContentOf(static_cast<TMemoryStream&>(*To));
        EXPECT_EQ(Got, Expected) << C.Label;
    }
}

TEST(CopyBetweenStreams, ATargetThatTakesFewerBytesGivesTheCountItTook) {
    const TBytes Source = Counting(4000);
    TMemoryStream From;
    From.Write(Source.data(), static_cast<int64_t>(Source.size()));
    TShortStream To(1500);
    std::vector<uint8_t> Scratch;
    EXPECT_EQ(CopyBetweenStreams(From, 0, To, 500, 4000, Scratch), 1000);
    EXPECT_EQ(ContentOf(To), [&] {
        TBytes Expected(500, 0);
        Expected.insert(Expected.end(), Source.begin(), Source.begin() + 1000);
        return Expected;
    }());
}

// Unchanged archive entries go through one joined copy: pieces that continue one another in
// both streams are copied together, any other piece starts a copy of its own, and the
// target ends the same as with one copy per piece.
TEST(JoinedCopy, PutsEveryPieceWhereItsOwnCopyWouldHave) {
    struct TPiece {
        int Target; // 0 or 1
        int64_t FromPos, ToPos, Count;
    };
    const std::vector<TPiece> Pieces = {
        {0, 0, 0, 10},    // the first
        {0, 10, 10, 20},  // continues it in both streams
        {0, 30, 30, 0},   // nothing
        {0, 30, 40, 5},   // continues it in the source only
        {0, 50, 45, 5},   // continues it in the target only
        {1, 55, 50, 7},   // where the last one would continue, but in the other target
        {0, 100, 90, 3},  // a new start after the other target's piece
        {0, 103, 93, 4}}; // continues that one
    const TBytes Source = Counting(200);
    TMemoryStream From;
    From.WriteBuffer(Source.data(), static_cast<int64_t>(Source.size()));
    TMemoryStream Joined[2], Single[2];
    std::vector<uint8_t> Scratch;
    TJoinedCopy Copies(Scratch);
    for (const TPiece& P : Pieces) {
        Copies.Copy(From, P.FromPos, Joined[P.Target], P.ToPos, P.Count);
        CopyBetweenStreams(From, P.FromPos, Single[P.Target], P.ToPos, P.Count, Scratch);
    }
    Copies.Finish();
    for (int T : {0, 1})
        EXPECT_EQ(ContentOf(Joined[T]), ContentOf(Single[T])) << "target " << T;
    EXPECT_EQ(Joined[0].Size(), 97);
}

// A long joined copy goes in pieces, each announced first, so that a cancel can stop it
// between two of them.
TEST(JoinedCopy, ALongCopyGoesInPiecesThatTheCheckBeforeEachCanStop) {
    const int64_t Size = 2 * TJoinedCopy::PieceSize + 1000;
    const TBytes Source = Counting(static_cast<size_t>(Size));
    TMemoryStream From;
    From.WriteBuffer(Source.data(), Size);
    std::vector<uint8_t> Scratch;
    for (const int StopAt : {0, 2}) {
        SCOPED_TRACE(StopAt);
        TMemoryStream To;
        TJoinedCopy Copies(Scratch);
        int Pieces = 0;
        Copies.BeforePiece = [&] {
            if (++Pieces == StopAt)
                throw EWriteError("stopped");
        };
        for (int64_t At = 0; At < Size; At += Size / 3 + 1) // three copies that join
            Copies.Copy(From, At, To, At, std::min(Size / 3 + 1, Size - At));
        if (StopAt == 0) {
            Copies.Finish();
            EXPECT_EQ(Pieces, 3);
            EXPECT_EQ(ContentOf(To), Source);
        } else {
            EXPECT_THROW(Copies.Finish(), EWriteError);
            EXPECT_EQ(To.Size(), TJoinedCopy::PieceSize); // the first piece only
        }
    }
}

TEST(JoinedCopy, AWaitingCopyThatComesUpShortIsAWriteError) {
    const TBytes Source = Counting(100);
    TMemoryStream From;
    From.WriteBuffer(Source.data(), static_cast<int64_t>(Source.size()));
    TMemoryStream To;
    std::vector<uint8_t> Scratch;
    TJoinedCopy Copies(Scratch);
    Copies.Copy(From, 0, To, 0, 60);
    Copies.Copy(From, 60, To, 60, 60); // the source ends 20 bytes early
    EXPECT_THROW(Copies.Finish(), EWriteError);
    // A copy that starts elsewhere completes the waiting one first, with the same error.
    Copies.Copy(From, 90, To, 0, 20);
    EXPECT_THROW(Copies.Copy(From, 0, To, 50, 5), EWriteError);
}

// Writes gathered into one must land where each was meant to, whatever breaks the run:
// a gap, a write back before the run, one that would overfill it, one too large to gather.
TEST(JoinedWrite, EveryWriteLandsWhereItWasMeantToAsWrittenOneByOne) {
    constexpr int64_t Big = static_cast<int64_t>(TJoinedWrite::JoinedSize);
    struct TWrite {
        int64_t Pos;
        int64_t Count;
    };
    const TWrite Writes[] = {{0, 10},          {10, 5},        // joined
                             {20, 4},                          // after a gap
                             {2, 3},                           // back inside what waits
                             {24, Big - 10},   {Big + 14, 20}, // the second overfills the run
                             {Big + 34, Big},                  // too large to gather
                             {2 * Big + 34, 1}};
    const TBytes Source = Counting(static_cast<size_t>(Big + 100));
    TMemoryStream Joined, Single;
    TJoinedWrite Gathered(Joined);
    for (const TWrite& W : Writes) {
        const uint8_t* Data = Source.data() + W.Pos % 97;
        Gathered.Write(W.Pos, Data, static_cast<size_t>(W.Count));
        Single.SetPosition(W.Pos);
        Single.WriteBuffer(Data, W.Count);
    }
    Gathered.Finish();
    EXPECT_EQ(Joined.Size(), Single.Size());
    EXPECT_TRUE(ContentOf(Joined) == ContentOf(Single));
}

} // namespace
} // namespace varnholt::test
