// The bitmap object: a picture held as a QImage that loads itself from a BMP file image,
// reports its size, and gives its pixels at 8 bits per pixel with a 256-entry colour table
// or at 24 bits, rows bottom-up and padded to a multiple of 4 bytes. On top of it, the
// exchange between PCX images and bitmaps: CopyToBitmap, CopyFromBitmap, ReadBitmap8,
// ReadBitmap24. QtGui only; no display is needed.
#pragma once

#include "model/images/BitmapWriter.h"
#include "model/images/BmpFile.h"
#include "model/images/PCXImage.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace varnholt {

class TBitmap {
public:
    // Replaces the picture by the BMP file image in Data. A BMP whose header announces no
    // pixels (width or height 0) gives an empty bitmap. A picture of 1, 4 or 8 bits comes
    // in at 8 bits with the file's colour table and every pixel's index. Raises
    // EInvalidGraphic when the data is not a readable bitmap, with kBitmapCutShortText
    // when the file does not hold all of its pixels; the bitmap then keeps its picture.
    void LoadFromMemory(const uint8_t* Data, size_t Size);
    // Reads the stream from its position to its end.
    void LoadFromStream(TStream& Stream);
    // EFOpenError when the file cannot be opened, EInvalidGraphic as above.
    void LoadFromFile(const std::string& FileName);

    // Writes the picture as a BMP file image, as THMM3PCXImage::WriteBitmap does: 8 bits
    // with a 256-entry colour table for a picture of at most 8 bits per pixel, 24 bits
    // otherwise. EInvalidGraphic for an empty bitmap.
    void SaveToStream(TStream& Stream) const;
    // Through a temporary file that replaces FileName once complete.
    void SaveToFile(const std::string& FileName) const;

    bool Empty() const { return FImage.isNull(); }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    // Bits per pixel that the loaded file declares (1, 4, 8, 16, 24 or 32; 16 also for
    // 15-bit pictures; kept for a file of no pixels) or as set by SetBitsPerPixel; 0 when
    // nothing was loaded or for a depth of no such kind.
    int BitsPerPixel() const { return FBitsPerPixel; }
    // Converts the picture to 8 bits per pixel with a colour table (colours kept where the
    // picture has at most 256) or to 24 bits. Other values are ignored.
    void SetBitsPerPixel(int Bits);

    // The pixel read: Height() rows bottom-up of Width() + padding bytes, and the colour
    // table, entries beyond the picture's own black. Returns the number of rows copied
    // (0 when the pixels cannot be had).
    int ReadRows8(uint8_t* Rows, TRGBQuads& Table) const;
    // Height() rows bottom-up of 3 x Width() + padding bytes, each pixel blue, green, red.
    int ReadRows24(uint8_t* Rows) const;

    const QImage& Image() const { return FImage; }
    // Takes a picture made elsewhere; its depth is that of its format.
    void Assign(const QImage& Image);
    void Clear();

private:
    QImage FImage;
    int FBitsPerPixel = 0;
};

// Shows the image through the bitmap: the bitmap loads the image's BMP file image. An
// empty image leaves the bitmap as it is.
void CopyToBitmap(const THMM3PCXImage& Image, TBitmap& Bitmap);
// Clear; an empty bitmap leaves the image empty. Otherwise the image takes the bitmap's
// size and Format and reads its pixels (and for pcx8bit its colour table). A pixel read
// that fails leaves the image empty with the bitmap's width, height and Format. A picture
// whose pixel data would not fit the PCX header's size word raises EImageTooLarge before
// the image is touched.
void CopyFromBitmap(THMM3PCXImage& Image, const TBitmap& Bitmap, TPCXPixelFormat Format);
// "Assign Bitmap...": a bitmap of 1, 4 or 8 bits per pixel is brought to 8 bits and copied
// as pcx8bit (its colour table becomes the palette); one of 16, 24 or 32 bits is brought to
// 24 bits and copied as pcx24bit. A bitmap of any other kind leaves the image untouched
// and gives false.
bool ImportBitmap(THMM3PCXImage& Image, TBitmap& Bitmap);
// The two reads that CopyFromBitmap uses; they take Width and Height from the image and
// raise EImageTooLarge before allocating pixels that the PCX size word cannot count.
void ReadBitmap8(THMM3PCXImage& Image, const TBitmap& Bitmap);
void ReadBitmap24(THMM3PCXImage& Image, const TBitmap& Bitmap);

} // namespace varnholt
