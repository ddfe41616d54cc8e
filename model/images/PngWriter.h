// PNG file images, the exchange format of today's image editors, written from the game's
// pixels without an image library: an indexed PNG (colour type 3, bit depth 8) carries the whole
// 256-colour palette and every pixel's index as it is, so that an editor that keeps the
// indices gives them back unchanged; an RGB PNG (colour type 2, 8 bits a sample) carries
// 24-bit pixels. No Qt here: the command line writes PNG without loading it.
//
// Rows are stored unfiltered (filter type 0, as recommended for palette images) in one
// zlib stream, split into IDAT chunks of at most kPngIdatChunkSize bytes: an indexed
// picture's coded by TRunDeflater (model/images/RunDeflater.h), made for runs of one index and
// fast, a 24-bit picture's by zlib.
#pragma once

#include "model/images/PixelFormat.h"
#include "platform/Streams.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnholt {

class THMM3PCXImage;

inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr int kPngIhdrLength = 13;
inline constexpr uint32_t kPngLargestChunk = 0x7FFFFFFF; // a chunk length, as PNG allows
inline constexpr int64_t kPngIdatChunkSize = 256 * 1024;

// Colour types of the IHDR chunk.
inline constexpr int kPngGrey = 0;
inline constexpr int kPngRgb = 2;
inline constexpr int kPngIndexed = 3;
inline constexpr int kPngGreyAlpha = 4;
inline constexpr int kPngRgba = 6;

constexpr uint32_t ReadUInt32BE(const uint8_t* P) {
    return uint32_t{P[0]} << 24 | uint32_t{P[1]} << 16 | uint32_t{P[2]} << 8 | P[3];
}
constexpr void WriteUInt32BE(uint8_t* P, uint32_t Value) {
    for (int i = 0; i < 4; ++i)
        P[i] = static_cast<uint8_t>(Value >> (24 - 8 * i));
}

// The CRC of a chunk: over its 4-byte type and its data.
uint32_t PngChunkCrc(const uint8_t* Type, const uint8_t* Data, size_t Length);

// Width x Height indices, one byte each, rows from the top without padding, and the
// palette (all 256 entries go into PLTE). Raises EImageTooLarge for a width or height
// outside 1 to 2,147,483,647 before anything is written, EWriteError on a short write,
// EOutOfMemory when zlib cannot have its memory.
void WriteIndexedPng(TStream& Stream, int32_t Width, int32_t Height, const uint8_t* Indices,
                     const TPCXPalette& Palette);
// Width x Height pixels of 3 bytes (red, green, blue), rows from the top without padding.
// Errors as WriteIndexedPng.
void WriteRgbPng(TStream& Stream, int32_t Width, int32_t Height, const uint8_t* Pixels);

// The image as PNG: an 8-bit image as an indexed PNG with its palette, a 24-bit one as an
// RGB PNG. Nothing for an empty image.
void WriteImagePng(const THMM3PCXImage& Image, TStream& Stream);

// The same, through a temporary file that replaces FileName only once it is complete
// (TSaveFileStream): a failed write leaves an existing FileName as it was. An empty image
// writes no file.
void SaveIndexedPngFile(const std::string& FileName, int32_t Width, int32_t Height,
                        const uint8_t* Indices, const TPCXPalette& Palette);
void SaveRgbPngFile(const std::string& FileName, int32_t Width, int32_t Height,
                    const uint8_t* Pixels);
void SaveImagePngFile(const THMM3PCXImage& Image, const std::string& FileName);

} // namespace varnholt
