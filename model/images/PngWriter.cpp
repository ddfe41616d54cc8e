/*
 * Writes a PNG as a signature and a sequence of chunks: IHDR, PLTE for indexed pictures, IDAT and
 * IEND. WriteRows is shared by both kinds of picture and takes the compressor as a template
 * parameter; it feeds rows in through Add and drains the compressor's output buffer into IDAT
 * chunks as it fills. The functions that save to a file wrap the stream writers in SaveThrough,
 * which commits only after the last chunk is written.
 */
#include "PngWriter.h"

#include "model/images/PCXImage.h"
#include "model/images/RunDeflater.h"
#include "platform/Errors.h"
#include "platform/SaveFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace varnholt {

namespace {

// 24-bit pictures are rare in the game and seldom made of runs: zlib's fastest level.
constexpr int kRgbDeflateLevel = 1;

// Type must have four characters, which are copied without a terminator. The CRC covers type and
// data but not the length, hence Head + 4. A chunk is 12 bytes longer than its data: IHDR with 13
// bytes takes 25.
void WriteChunk(TStream& Stream, const char* Type, const uint8_t* Data, size_t Length) {
    uint8_t Head[8];
    WriteUInt32BE(Head, static_cast<uint32_t>(Length));
    std::memcpy(Head + 4, Type, 4);
    uint8_t Tail[4];
    WriteUInt32BE(Tail, PngChunkCrc(Head + 4, Data, Length));
    Stream.WriteBuffer(Head, sizeof Head);
    if (Length > 0)
        Stream.WriteBuffer(Data, static_cast<int64_t>(Length));
    Stream.WriteBuffer(Tail, sizeof Tail);
}

void CheckSize(int32_t Width, int32_t Height) {
    if (Width <= 0 || Height <= 0)
        throw EImageTooLarge("A PNG image needs a width and a height from 1 to 2147483647, not " +
                             std::to_string(Width) + "x" + std::to_string(Height) + ".");
}

void WriteHeader(TStream& Stream, int32_t Width, int32_t Height, int ColourType) {
    Stream.WriteBuffer(kPngSignature, sizeof kPngSignature);
    uint8_t Ihdr[kPngIhdrLength] = {};
    WriteUInt32BE(Ihdr, static_cast<uint32_t>(Width));
    WriteUInt32BE(Ihdr + 4, static_cast<uint32_t>(Height));
    Ihdr[8] = 8; // bit depth; compression, filter and interlace method stay 0
    Ihdr[9] = static_cast<uint8_t>(ColourType);
    WriteChunk(Stream, "IHDR", Ihdr, sizeof Ihdr);
}

// zlib's deflate, in the form of TRunDeflater: Add, Finish, Output.
class TZlibDeflater {
public:
    TZlibDeflater() {
        // If this fails, the constructor throws and the destructor does not run, so deflateEnd is
        // never called on a stream that was not set up.
        if (deflateInit(&FZ, kRgbDeflateLevel) != Z_OK)
            throw EOutOfMemory(kOutOfMemoryText);
    }
    ~TZlibDeflater() { deflateEnd(&FZ); }
    // A copy would share zlib's internal state, and both destructors would end it.
    TZlibDeflater(const TZlibDeflater&) = delete;
    TZlibDeflater& operator=(const TZlibDeflater&) = delete;

    void Add(const uint8_t* Data, size_t Length) { Deflate(Data, Length, Z_NO_FLUSH); }
    void Finish() { Deflate(nullptr, 0, Z_FINISH); }
    std::vector<uint8_t>& Output() { return FOut; }

private:
    static constexpr size_t kOutputStep = 64 * 1024;

    // Appends to FOut whatever zlib gives out for this input. Without Z_FINISH zlib may hold data
    // back for later calls, so FOut is complete only after Finish.
    void Deflate(const uint8_t* Data, size_t Length, int Mode) {
        FZ.next_in = const_cast<Bytef*>(Data);
        // Rows are at most 3 x 2^31 bytes: handed over in pieces that zlib's uInt counts.
        size_t Left = Length;
        // The body runs once even for Length 0, which is how Finish gets its Z_FINISH to zlib.
        do {
            const size_t Piece = Left < (1u << 30) ? Left : (1u << 30);
            FZ.avail_in = static_cast<uInt>(Piece);
            Left -= Piece;
            // The caller's mode goes only with the last piece; Z_FINISH on an earlier one would
            // end the stream before the rest of the data.
            const int Action = Left == 0 ? Mode : Z_NO_FLUSH;
            int Result = Z_OK;
            do {
                const size_t Used = FOut.size();
                FOut.resize(Used + kOutputStep);
                FZ.next_out = FOut.data() + Used;
                FZ.avail_out = static_cast<uInt>(kOutputStep);
                Result = deflate(&FZ, Action);
                // Trims the room that zlib left unused: if it wrote 1,000 bytes, avail_out is
                // 64,536 and FOut ends up 1,000 bytes longer than before.
                FOut.resize(FOut.size() - FZ.avail_out);
                if (Result == Z_STREAM_ERROR)
                    throw EOutOfMemory(kOutOfMemoryText); // the stream's state is lost
            } while (FZ.avail_in > 0 || (Action == Z_FINISH && Result != Z_STREAM_END));
        } while (Left > 0);
    }

    // Zeroed, because deflateInit reads the allocator fields, and null there selects zlib's own
    // allocation functions.
    z_stream FZ{};
    std::vector<uint8_t> FOut;
};

// The rows, each after its filter byte 0, deflated into IDAT chunks of kPngIdatChunkSize
// bytes (the last one shorter).
template <class TDeflater>
void WriteRows(TStream& Stream, int32_t Height, const uint8_t* Rows, size_t RowSize) {
    static constexpr uint8_t kNoFilter = 0;
    // A row is handed over in pieces, so that the compressed data waiting for its IDAT
    // chunk stays small however wide the picture.
    static constexpr size_t kPiece = 64 * 1024;
    TDeflater Deflater;
    std::vector<uint8_t>& Out = Deflater.Output();
    // With All false, what is left below one full chunk waits for more data. From 600,000 waiting
    // bytes, two chunks of 262,144 are written and 75,712 stay; with All true these follow as a
    // shorter third chunk.
    const auto WriteFullChunks = [&](bool All) {
        size_t Written = 0;
        while (Out.size() - Written >= static_cast<size_t>(kPngIdatChunkSize) ||
               (All && Written < Out.size())) {
            const size_t Length =
                std::min(Out.size() - Written, static_cast<size_t>(kPngIdatChunkSize));
            WriteChunk(Stream, "IDAT", Out.data() + Written, Length);
            Written += Length;
        }
        // Erased once after the loop, so the remainder is moved only once. Out is the compressor's
        // own buffer, which goes on growing from here.
        Out.erase(Out.begin(), Out.begin() + static_cast<std::ptrdiff_t>(Written));
    };
    for (int32_t y = 0; y < Height; ++y) {
        // Widened before multiplying, as the offset can pass 32 bits in a large picture.
        const uint8_t* Row = Rows + static_cast<size_t>(y) * RowSize;
        Deflater.Add(&kNoFilter, 1);
        for (size_t x = 0; x < RowSize; x += kPiece) {
            Deflater.Add(Row + x, std::min(kPiece, RowSize - x));
            WriteFullChunks(false);
        }
    }
    // Finish must come before the last drain, since it brings out what the compressor still holds.
    Deflater.Finish();
    WriteFullChunks(true);
    WriteChunk(Stream, "IEND", nullptr, 0);
}

template <class TWrite> void SaveThrough(const std::string& FileName, TWrite Write) {
    TSaveFileStream Stream(FileName);
    Write(Stream);
    // Not reached when Write throws, so an unfinished file never takes the place of FileName.
    Stream.Commit();
}

} // namespace

uint32_t PngChunkCrc(const uint8_t* Type, const uint8_t* Data, size_t Length) {
    uLong Crc = crc32(0L, Type, 4);
    // Skipped for an empty chunk: given a null pointer, zlib returns its starting value, and the
    // CRC of the type would be lost.
    if (Length > 0)
        Crc = crc32_z(Crc, Data, Length);
    return static_cast<uint32_t>(Crc);
}

void WriteIndexedPng(TStream& Stream, int32_t Width, int32_t Height, const uint8_t* Indices,
                     const TPCXPalette& Palette) {
    CheckSize(Width, Height);
    WriteHeader(Stream, Width, Height, kPngIndexed);
    // TPCXColor is three bytes without padding, so the array already has the layout of PLTE, 768
    // bytes long.
    WriteChunk(Stream, "PLTE", reinterpret_cast<const uint8_t*>(Palette.data()), sizeof Palette);
    WriteRows<TRunDeflater>(Stream, Height, Indices, static_cast<size_t>(Width));
}

void WriteRgbPng(TStream& Stream, int32_t Width, int32_t Height, const uint8_t* Pixels) {
    CheckSize(Width, Height);
    WriteHeader(Stream, Width, Height, kPngRgb);
    // Widened first: at 1,000,000,000 pixels a row takes 3,000,000,000 bytes, more than int32_t
    // holds.
    WriteRows<TZlibDeflater>(Stream, Height, Pixels, 3 * static_cast<size_t>(Width));
}

void WriteImagePng(const THMM3PCXImage& Image, TStream& Stream) {
    if (Image.IsEmpty())
        return;
    if (Image.PixelFormat == pcx8bit)
        WriteIndexedPng(Stream, Image.Width, Image.Height, Image.Pixels, Image.Palette);
    else
        WriteRgbPng(Stream, Image.Width, Image.Height, Image.Pixels);
}

void SaveIndexedPngFile(const std::string& FileName, int32_t Width, int32_t Height,
                        const uint8_t* Indices, const TPCXPalette& Palette) {
    // WriteIndexedPng checks too, but only once the stream is open; checking here refuses a bad
    // size before a temporary file is started.
    CheckSize(Width, Height);
    SaveThrough(FileName, [&](TStream& S) { WriteIndexedPng(S, Width, Height, Indices, Palette); });
}

void SaveRgbPngFile(const std::string& FileName, int32_t Width, int32_t Height,
                    const uint8_t* Pixels) {
    CheckSize(Width, Height);
    SaveThrough(FileName, [&](TStream& S) { WriteRgbPng(S, Width, Height, Pixels); });
}

void SaveImagePngFile(const THMM3PCXImage& Image, const std::string& FileName) {
    // Tested before SaveThrough, because WriteImagePng writes nothing for an empty image and
    // Commit would then put an empty file in place of FileName.
    if (!Image.IsEmpty())
        SaveThrough(FileName, [&](TStream& S) { WriteImagePng(Image, S); });
}

} // namespace varnholt
