/*
 * Turns a BMP of at most 8 bits a pixel into the indexed picture that the sprite builder takes; a
 * file is loaded whole and goes through the same path as bytes in memory.
 */
#include "BitmapFrame.h"

#include "model/images/BmpFile.h"
#include "platform/Streams.h"

#include <limits>

namespace varnholt {

std::optional<TFramePicture> ReadIndexedBitmapFrame(const std::string& FileName) {
    TMemoryStream Memory;
    Memory.LoadFromFile(FileName);
    return IndexedBitmapFrame(Memory.Memory(), static_cast<size_t>(Memory.Size()));
}

std::optional<TFramePicture> IndexedBitmapFrame(const uint8_t* Data, size_t Size) {
    const auto Header = ReadBmpHeader(Data, Size);
    // The same refusals as the bitmap object's (imaging/Bitmap.h), which reads the rest.
    if (!Header || Header->BitCount > 8 || Header->Width == 0 || Header->Height == 0 ||
        Size > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        DeclaresMoreThanItHolds(*Header, Size))
        return std::nullopt;
    TIndexedBmpPicture Bitmap = ReadIndexedBmp(*Header, Data, Size);
    TFramePicture Picture;
    // Rgb and Alpha stay empty; FrameIndices takes an empty Alpha as a picture without transparent
    // pixels.
    Picture.Width = static_cast<uint32_t>(Bitmap.Width);
    Picture.Height = static_cast<uint32_t>(Bitmap.Height);
    Picture.Indexed = true;
    Picture.Table = std::move(Bitmap.Table);
    Picture.Indices = std::move(Bitmap.Indices);
    return Picture;
}

} // namespace varnholt
