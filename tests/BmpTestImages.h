// Builders of BMP file images, byte by byte, shared by the bitmap, command-line and image
// window suites.
#pragma once

#include "TestFiles.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace varnholt::test {

// The file header and a 40-byte info header; Height < 0 stores the rows top-down.
// ClrUsed < 0 writes the table's own length.
inline TBytes BmpHeaders(int Bits, int32_t W, int32_t Height, uint32_t Compression,
                         const std::vector<uint32_t>& Table, size_t PixelBytes,
                         int32_t ClrUsed = -1) {
    const int32_t TableSize = 4 * static_cast<int32_t>(Table.size());
    const auto DataSize = static_cast<int32_t>(PixelBytes);
    TBytes B = {'B', 'M'};
    PutInt32(B, 54 + TableSize + DataSize);
    PutInt32(B, 0);
    PutInt32(B, 54 + TableSize);
    for (int32_t V : {40, W, Height})
        PutInt32(B, V);
    B.insert(B.end(), {1, 0, static_cast<uint8_t>(Bits), 0});
    for (int32_t V : {static_cast<int32_t>(Compression), DataSize, 3780, 3780,
                      ClrUsed < 0 ? static_cast<int32_t>(Table.size()) : ClrUsed, 0})
        PutInt32(B, V);
    for (uint32_t C : Table) // 0xRRGGBB as blue, green, red, 0
        B.insert(B.end(), {static_cast<uint8_t>(C), static_cast<uint8_t>(C >> 8),
                           static_cast<uint8_t>(C >> 16), 0});
    return B;
}

// An uncompressed BMP file image. Pixel(x, y) (y from the top) gives the colour-table
// index for up to 8 bits, the 5-5-5 value for 16 bits and 0xRRGGBB for 24 and 32 bits.
// The rows are stored bottom-up, or top-down (negative height) when TopDown.
inline TBytes Bmp(int Bits, int W, int H, const std::vector<uint32_t>& Table,
                  const std::function<uint32_t(int, int)>& Pixel, bool TopDown = false) {
    const int RowSize = (W * Bits + 31) / 32 * 4;
    TBytes B = BmpHeaders(Bits, W, TopDown ? -H : H, 0, Table, size_t(RowSize) * H);
    for (int Stored = 0; Stored < H; ++Stored) {
        const int y = TopDown ? Stored : H - 1 - Stored;
        TBytes Row(static_cast<size_t>(RowSize), 0);
        for (int x = 0; x < W; ++x) {
            const uint32_t V = Pixel(x, y);
            if (Bits < 8) {
                const int Bit = x * Bits;
                Row[static_cast<size_t>(Bit / 8)] |=
                    static_cast<uint8_t>(V << (8 - Bits - Bit % 8));
            } else {
                for (int k = 0; k < Bits / 8; ++k)
                    Row[static_cast<size_t>(x * Bits / 8 + k)] = static_cast<uint8_t>(V >> 8 * k);
            }
        }
        B.insert(B.end(), Row.begin(), Row.end());
    }
    return B;
}

// A run-length coded BMP file image (Bits 8: RLE8, 4: RLE4) with the coded bytes Data,
// stored bottom-up.
inline TBytes RleBmp(int Bits, int W, int H, const std::vector<uint32_t>& Table,
                     const TBytes& Data) {
    TBytes B = BmpHeaders(Bits, W, H, Bits == 8 ? 1 : 2, Table, Data.size());
    B.insert(B.end(), Data.begin(), Data.end());
    return B;
}

} // namespace varnholt::test
