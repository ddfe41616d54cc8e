// PNG file images built byte by byte with zlib (chunks, CRCs, packed samples), as another
// program writes them, so that the suites check the reader against files that none of the
// program's own code made. Shared by the PNG, command-line and image window suites.
#pragma once

#include "TestFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnholt::test {

// What a PNG holds: Samples has Channels() values a pixel (0 to 2^BitDepth - 1), rows
// from the top; Palette (0xRRGGBB) and Trns (the tRNS chunk's bytes) when not empty.
struct TPngSpec {
    int ColourType = 3;
    int BitDepth = 8;
    int Width = 1;
    int Height = 1;
    std::vector<uint16_t> Samples;
    std::vector<uint32_t> Palette;
    TBytes Trns;
    bool Gamma = false; // a gAMA chunk of 1/2.2, which must not change a pixel
    int Filter = 0;     // 0 none or 1 (each byte less the one a pixel before)

    int Channels() const {
        switch (ColourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
        }
    }
};

inline void PutUInt32BE(TBytes& B, uint32_t V) {
    for (int i = 3; i >= 0; --i)
        B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

inline void PutChunk(TBytes& Png, const char* Type, const TBytes& Data) {
    PutUInt32BE(Png, static_cast<uint32_t>(Data.size()));
    TBytes Body(Type, Type + 4);
    Body.insert(Body.end(), Data.begin(), Data.end());
    Png.insert(Png.end(), Body.begin(), Body.end());
    PutUInt32BE(Png, static_cast<uint32_t>(crc32(0, Body.data(), static_cast<uInt>(Body.size()))));
}

inline TBytes PngSignature() {
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

inline TBytes PngIhdr(uint32_t W, uint32_t H, int BitDepth, int ColourType) {
    TBytes Ihdr;
    PutUInt32BE(Ihdr, W);
    PutUInt32BE(Ihdr, H);
    Ihdr.insert(Ihdr.end(),
                {static_cast<uint8_t>(BitDepth), static_cast<uint8_t>(ColourType), 0, 0, 0});
    return Ihdr;
}

// The filtered scan lines: each row's samples packed most significant bits first (16-bit
// samples big-endian), the row filled up to a whole byte.
inline TBytes PngScanLines(const TPngSpec& S) {
    const int PerRow = S.Width * S.Channels();
    const int Bpp = std::max(1, S.Channels() * S.BitDepth / 8);
    TBytes Lines;
    for (int y = 0; y < S.Height; ++y) {
        TBytes Row;
        int Bits = 0;
        uint32_t Acc = 0;
        for (int i = 0; i < PerRow; ++i) {
            const uint16_t V = S.Samples[static_cast<size_t>(y * PerRow + i)];
            if (S.BitDepth == 16) {
                Row.insert(Row.end(), {static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V)});
                continue;
            }
            Acc = Acc << S.BitDepth | V;
            Bits += S.BitDepth;
            if (Bits == 8) {
                Row.push_back(static_cast<uint8_t>(Acc));
                Acc = 0;
                Bits = 0;
            }
        }
        if (Bits > 0)
            Row.push_back(static_cast<uint8_t>(Acc << (8 - Bits)));
        Lines.push_back(static_cast<uint8_t>(S.Filter));
        for (size_t i = 0; i < Row.size(); ++i) {
            const int Left = S.Filter == 1 && i >= static_cast<size_t>(Bpp) ? Row[i - Bpp] : 0;
            Lines.push_back(static_cast<uint8_t>(Row[i] - Left));
        }
    }
    return Lines;
}

inline TBytes PngBytes(const TPngSpec& S) {
    TBytes Png = PngSignature();
    PutChunk(Png, "IHDR", PngIhdr(S.Width, S.Height, S.BitDepth, S.ColourType));
    if (S.Gamma) {
        TBytes G;
        PutUInt32BE(G, 45455);
        PutChunk(Png, "gAMA", G);
    }
    if (!S.Palette.empty()) {
        TBytes P;
        for (uint32_t C : S.Palette)
            P.insert(P.end(), {static_cast<uint8_t>(C >> 16), static_cast<uint8_t>(C >> 8),
                               static_cast<uint8_t>(C)});
        PutChunk(Png, "PLTE", P);
    }
    if (!S.Trns.empty())
        PutChunk(Png, "tRNS", S.Trns);
    // Two IDAT chunks, as writers that stream their data make them.
    const TBytes Data = Deflate(PngScanLines(S), 9);
    const auto Half = static_cast<std::ptrdiff_t>(Data.size() / 2);
    PutChunk(Png, "IDAT", TBytes(Data.begin(), Data.begin() + Half));
    PutChunk(Png, "IDAT", TBytes(Data.begin() + Half, Data.end()));
    PutChunk(Png, "IEND", {});
    return Png;
}

// Samples 0, 1, 2, ... wrapping at the bit depth's largest value, varied by Seed.
inline std::vector<uint16_t> PngSamples(const TPngSpec& S, int Seed = 0) {
    const uint32_t Top = S.BitDepth == 16 ? 65536u : 1u << S.BitDepth;
    std::vector<uint16_t> Samples(static_cast<size_t>(S.Width * S.Height * S.Channels()));
    for (size_t i = 0; i < Samples.size(); ++i)
        Samples[i] = static_cast<uint16_t>((i * 40503u + static_cast<uint32_t>(Seed)) % Top);
    return Samples;
}

// The chunks of a PNG file image in order, type and data. Raises std::runtime_error for
// a wrong signature, a chunk cut short or a CRC that does not match.
inline std::vector<std::pair<std::string, TBytes>> PngChunks(const TBytes& Png) {
    if (Png.size() < 8 || TBytes(Png.begin(), Png.begin() + 8) != PngSignature())
        throw std::runtime_error("no PNG signature");
    std::vector<std::pair<std::string, TBytes>> List;
    for (size_t Pos = 8; Pos < Png.size();) {
        if (Png.size() - Pos < 12)
            throw std::runtime_error("a chunk cut short");
        const uint32_t Length =
            uint32_t{Png[Pos]} << 24 | Png[Pos + 1] << 16 | Png[Pos + 2] << 8 | Png[Pos + 3];
        if (Png.size() - Pos - 12 < Length)
            throw std::runtime_error("a chunk cut short");
        const TBytes Body(Png.begin() + Pos + 4, Png.begin() + Pos + 8 + Length);
        TBytes Crc;
        PutUInt32BE(Crc, static_cast<uint32_t>(crc32(0, Body.data(), Body.size())));
        if (TBytes(Png.begin() + Pos + 8 + Length, Png.begin() + Pos + 12 + Length) != Crc)
            throw std::runtime_error("a CRC does not match");
        List.emplace_back(std::string(Body.begin(), Body.begin() + 4),
                          TBytes(Body.begin() + 4, Body.end()));
        Pos += 12 + Length;
    }
    return List;
}

// The data of the chunks of Type, joined.
inline TBytes PngChunkData(const TBytes& Png, const std::string& Type) {
    TBytes Data;
    for (const auto& [T, Bytes] : PngChunks(Png))
        if (T == Type)
            Data.insert(Data.end(), Bytes.begin(), Bytes.end());
    return Data;
}

// The pixel bytes of a non-interlaced PNG of 8-bit samples, Bpp bytes a pixel, rows from
// the top: the IDAT data inflated and every row's filter undone.
inline TBytes PngPixelBytes(const TBytes& Png, int Width, int Height, int Bpp) {
    const size_t Row = static_cast<size_t>(Width * Bpp);
    const TBytes Lines = Inflate(PngChunkData(Png, "IDAT"), (Row + 1) * Height);
    TBytes Out(Row * Height);
    for (int y = 0; y < Height; ++y) {
        const uint8_t Filter = Lines[y * (Row + 1)];
        const uint8_t* In = &Lines[y * (Row + 1) + 1];
        uint8_t* Cur = &Out[y * Row];
        const uint8_t* Up = y > 0 ? Cur - Row : nullptr;
        for (size_t i = 0; i < Row; ++i) {
            const int A = i >= static_cast<size_t>(Bpp) ? Cur[i - Bpp] : 0;
            const int B = Up ? Up[i] : 0;
            const int C = Up && i >= static_cast<size_t>(Bpp) ? Up[i - Bpp] : 0;
            const int P = A + B - C;
            const int Pa = std::abs(P - A), Pb = std::abs(P - B), Pc = std::abs(P - C);
            const int Predictor[] = {0, A, B, (A + B) / 2,
                                     Pa <= Pb && Pa <= Pc ? A
                                     : Pb <= Pc           ? B
                                                          : C};
            Cur[i] = static_cast<uint8_t>(In[i] + Predictor[Filter]);
        }
    }
    return Out;
}

} // namespace varnholt::test
