/*
 * Turns picture bytes into a TFramePicture, and moves pixels between picture files and
 * THMM3PCXImage. Files are read through LoadPicture, which loads the file whole, settles the
 * format and calls ReadPicture, which picks the PNG or the bitmap reader. ConvertPictureFile
 * chains that with CopyFromPicture and a save; SavePictureFile goes the other way. The functions
 * keep no state between calls, and failures leave them as exceptions.
 */
#include "PictureFile.h"

#include "imaging/Bitmap.h"
#include "imaging/PngFile.h"
#include "model/images/PngWriter.h"
#include "model/sprites/BitmapFrame.h"
#include "platform/SaveFile.h"
#include "platform/Streams.h"

#include <cstring>
#include <optional>

namespace varnholt {

namespace {

TFramePicture PngPicture(const uint8_t* Data, size_t Size) {
    TPngPicture Png = ReadPng(Data, Size);
    TFramePicture Picture;
    Picture.Width = static_cast<uint32_t>(Png.Width);
    Picture.Height = static_cast<uint32_t>(Png.Height);
    Picture.Indexed = Png.Indexed;
    // Table gets PaletteCount entries, not the whole palette, so its size tells how many colours
    // the file defines.
    if (Png.Indexed)
        Picture.Table.assign(Png.Palette.begin(), Png.Palette.begin() + Png.PaletteCount);
    Picture.Indices = std::move(Png.Indices);
    Picture.Rgb = std::move(Png.Rgb);
    Picture.Alpha = std::move(Png.Alpha);
    return Picture;
}

// A bitmap: one of palette indices read without Qt (model/sprites/BitmapFrame.h), any other (more
// than 8 bits, or one the bitmap object reads as empty) through the bitmap object, from
// the same bytes. Its alpha, where it has one, is not looked at.
TFramePicture BmpPicture(const uint8_t* Data, size_t Size) {
    if (std::optional<TFramePicture> Indexed = IndexedBitmapFrame(Data, Size))
        return std::move(*Indexed);
    TBitmap Bitmap;
    Bitmap.LoadFromMemory(Data, Size);
    TFramePicture Picture;
    Picture.Width = static_cast<uint32_t>(Bitmap.Width());
    Picture.Height = static_cast<uint32_t>(Bitmap.Height());
    const QImage& Image = Bitmap.Image();
    Picture.Indexed = Image.format() == QImage::Format_Indexed8;
    const QImage Rows = Picture.Indexed ? Image : Image.convertToFormat(QImage::Format_RGB888);
    // Bytes of one row without padding: a picture 5 pixels wide takes 5 as indices and 15 as
    // colours, where QImage rounds its scan lines up to 8 and 16. Hence the copy by rows below.
    const size_t RowBytes = size_t{Picture.Width} * (Picture.Indexed ? 1 : 3);
    std::vector<uint8_t>& Pixels = Picture.Indexed ? Picture.Indices : Picture.Rgb;
    Pixels.resize(RowBytes * Picture.Height);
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

TPictureFormat PictureFormatOf(const uint8_t* Data, size_t Size) {
    return HasPngSignature(Data, Size) ? TPictureFormat::pfPng : TPictureFormat::pfBmp;
}

TFramePicture ReadPicture(const uint8_t* Data, size_t Size, TPictureFormat Format) {
    return Format == TPictureFormat::pfPng ? PngPicture(Data, Size) : BmpPicture(Data, Size);
}

namespace {

// The picture file FileName read as Expected, or when none is, as the format its content
// shows; Found receives the format it was read as.
TFramePicture LoadPicture(const std::string& FileName, std::optional<TPictureFormat> Expected,
                          TPictureFormat& Found) {
    TMemoryStream Memory;
    Memory.LoadFromFile(FileName);
    const auto Size = static_cast<size_t>(Memory.Size());
    // Expected wins over the content, so a PNG passed as pfBmp goes to the bitmap reader. Found is
    // set before the decoding and thus holds the format even when ReadPicture throws.
    Found = Expected ? *Expected : PictureFormatOf(Memory.Memory(), Size);
    return ReadPicture(Memory.Memory(), Size, Found);
}

} // namespace

TFramePicture ReadPictureFile(const std::string& FileName) {
    TPictureFormat Found;
    return LoadPicture(FileName, std::nullopt, Found);
}

TFramePicture LoadPictureFile(const std::string& FileName, TPictureFormat& Format) {
    return LoadPicture(FileName, std::nullopt, Format);
}

void CopyFromPicture(THMM3PCXImage& Image, const TFramePicture& Picture) {
    // Handled first, so that AssignPixels is not given a zero size.
    if (Picture.Width == 0 || Picture.Height == 0) {
        Image.Clear();
        return;
    }
    TPCXPalette Palette{};
    // The two size tests drop entries past the palette's end, and a short table leaves the rest at
    // zero: 16 colours fill 0 to 15, and the entries from 16 on stay black. A picture of colours
    // skips the loop at once.
    for (size_t i = 0; Picture.Indexed && i < Picture.Table.size() && i < Palette.size(); ++i)
        Palette[i] = Picture.Table[i];
    Image.AssignPixels(static_cast<int32_t>(Picture.Width), static_cast<int32_t>(Picture.Height),
                       Picture.Indexed ? pcx8bit : pcx24bit,
                       Picture.Indexed ? Picture.Indices.data() : Picture.Rgb.data(), Palette);
}

std::string ConvertPictureFile(const std::string& In, const std::string& Out,
                               std::optional<TPictureFormat> Format) {
    TPictureFormat Found;
    const TFramePicture Picture = LoadPicture(In, Format, Found);
    THMM3PCXImage Image;
    CopyFromPicture(Image, Picture);
    // Tested before SaveToFile, so a picture without pixels leaves Out as it was.
    if (Image.IsEmpty())
        throw Exception("\"" + In + "\" holds no valid image.");
    Image.SaveToFile(Out);
    // A text returned here is a notice, not a failure: Out has been written by now.
    return Picture.Alpha.empty() ? std::string() : DroppedTransparencyText(In);
}

void SavePictureFile(const THMM3PCXImage& Image, const std::string& FileName,
                     TPictureFormat Format) {
    if (Format == TPictureFormat::pfPng)
        return SaveImagePngFile(Image, FileName);
    // Commit comes last: when WriteBitmap throws, it is not reached and the file is not replaced.
    TSaveFileStream Stream(FileName);
    Image.WriteBitmap(Stream);
    Stream.Commit();
}

} // namespace varnholt
