/*
 * Reads a PNG or bitmap file into a TFramePicture, as indices with a colour table or as three
 * colour bytes a pixel. ReadFramePicture looks at the leading bytes, then passes the name to one
 * of two readers, which opens the file a second time. The readers share no state and report
 * failure by exception.
 */
#include "FramePicture.h"

#include "imaging/Bitmap.h"
#include "imaging/PngFile.h"
#include "model/sprites/BitmapFrame.h"
#include "platform/Streams.h"

#include <cstring>

namespace varnholt {

namespace {

// A file shorter than the signature gives a short Read and so counts as no PNG; the bitmap reader
// then judges it. The stream closes on return, before the reader opens the file again.
bool IsPngFile(const std::string& FileName) {
    uint8_t Start[sizeof kPngSignature] = {};
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    return Stream.Read(Start, sizeof Start) == sizeof Start && HasPngSignature(Start, sizeof Start);
}

TFramePicture PngFramePicture(const std::string& FileName) {
    TPngPicture Png = LoadPngFile(FileName);
    TFramePicture Picture;
    Picture.Width = static_cast<uint32_t>(Png.Width);
    Picture.Height = static_cast<uint32_t>(Png.Height);
    Picture.Indexed = Png.Indexed;
    // Only the entries the file defines: a PNG of 16 colours gives a Table of 16, without the
    // black ones that fill the rest of Png.Palette.
    if (Png.Indexed)
        Picture.Table.assign(Png.Palette.begin(), Png.Palette.begin() + Png.PaletteCount);
    Picture.Indices = std::move(Png.Indices);
    Picture.Rgb = std::move(Png.Rgb);
    Picture.Alpha = std::move(Png.Alpha);
    return Picture;
}

// A bitmap: one of palette indices read without Qt (model/BitmapFrame.h), any other (more
// than 8 bits, or one the bitmap object reads as empty) through the bitmap object, from
// the same bytes. Its alpha, where it has one, is not looked at.
TFramePicture BmpFramePicture(const std::string& FileName) {
    TMemoryStream Memory;
    Memory.LoadFromFile(FileName);
    const auto Size = static_cast<size_t>(Memory.Size());
    if (std::optional<TFramePicture> Indexed = IndexedBitmapFrame(Memory.Memory(), Size))
        return std::move(*Indexed);
    TBitmap Bitmap;
    Bitmap.LoadFromMemory(Memory.Memory(), Size);
    TFramePicture Picture;
    Picture.Width = static_cast<uint32_t>(Bitmap.Width());
    Picture.Height = static_cast<uint32_t>(Bitmap.Height());
    const QImage& Image = Bitmap.Image();
    Picture.Indexed = Image.format() == QImage::Format_Indexed8;
    const QImage Rows = Picture.Indexed ? Image : Image.convertToFormat(QImage::Format_RGB888);
    const size_t RowBytes = size_t{Picture.Width} * (Picture.Indexed ? 1 : 3);
    std::vector<uint8_t>& Pixels = Picture.Indexed ? Picture.Indices : Picture.Rgb;
    Pixels.resize(RowBytes * Picture.Height);
    // Row by row, since QImage pads its scan lines to a multiple of four bytes and Pixels has no
    // padding: 5 RGB pixels take 15 bytes here but 16 there.
    for (uint32_t Y = 0; Y < Picture.Height; ++Y)
        std::memcpy(Pixels.data() + RowBytes * Y, Rows.constScanLine(static_cast<int>(Y)),
                    RowBytes);
    if (Picture.Indexed)
        for (const QRgb C : Image.colorTable())
            Picture.Table.push_back({static_cast<uint8_t>(qRed(C)), static_cast<uint8_t>(qGreen(C)),
                                     static_cast<uint8_t>(qBlue(C))});
    return Picture;
}

} // namespace

TFramePicture ReadFramePicture(const std::string& FileName) {
    return IsPngFile(FileName) ? PngFramePicture(FileName) : BmpFramePicture(FileName);
}

} // namespace varnholt
