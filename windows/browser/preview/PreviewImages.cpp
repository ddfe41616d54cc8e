/*
 * Turns an image file into a picture with an info line, or into a null picture with the reason why
 * there is none. The game's PCX images and BMP files go through TBitmap, other formats through
 * QImageReader.
 */
#include "PreviewImages.h"

#include "imaging/Bitmap.h"
#include "model/images/PCXImage.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "windows/shared/TextCodec.h"

#include <QImageReader>

namespace varnholt {

namespace {

QString SizeAndDepth(const QImage& Image, int Bits) {
    return QStringLiteral("%1x%2 %3 bits").arg(Image.width()).arg(Image.height()).arg(Bits);
}

// In lower case "PHOTO.BMP" still matches "bmp" below, and Qt's own format names.
QString ExtensionOf(const std::string& Name) {
    return TextFromBytes(ExtractExtensionWithoutDot(Name)).toLower();
}

// Qt's picture of a format without a depth of its own: 32 bits without alpha hold 24.
int DepthOf(const QImage& Image) {
    // An RGB32 image gives 24, an ARGB32 one 32 and an 8-bit indexed one 8.
    return Image.depth() == 32 && !Image.hasAlphaChannel() ? 24 : Image.depth();
}

} // namespace

TPreviewPicture DecodePCXPicture(const std::string& FileName) {
    THMM3PCXImage Image;
    {
        // The block ends the stream's life once the image is loaded, so the file is not held
        // during the conversion.
        TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
        Image.LoadFromStream(Stream);
    }
    TPreviewPicture Picture;
    if (Image.IsEmpty()) {
        Picture.Reason = QStringLiteral("Not a PCX image of the game.");
        return Picture;
    }
    TBitmap Bitmap;
    CopyToBitmap(Image, Bitmap);
    Picture.Image = Bitmap.Image();
    Picture.Info = QString::fromStdString(ImageStatusText(Image));
    return Picture;
}

TPreviewPicture DecodeOtherPicture(const std::string& FileName) {
    TPreviewPicture Picture;
    if (ExtensionOf(FileName) == QLatin1String("bmp")) {
        // The bitmap object knows the depth the file declares, which Qt's picture hides.
        TBitmap Bitmap;
        // EInvalidGraphic becomes a Reason; another exception passes on to the caller.
        try {
            Bitmap.LoadFromFile(FileName);
        } catch (const EInvalidGraphic& Error) {
            Picture.Reason = TextFromBytes(Error.what());
            return Picture;
        }
        Picture.Image = Bitmap.Image();
        Picture.Info = SizeAndDepth(Picture.Image, Bitmap.BitsPerPixel());
        return Picture;
    }
    QImageReader Reader(TextFromBytes(FileName));
    Picture.Image = Reader.read();
    if (Picture.Image.isNull())
        Picture.Reason = QStringLiteral("Not a readable image: %1.").arg(Reader.errorString());
    else
        Picture.Info = SizeAndDepth(Picture.Image, DepthOf(Picture.Image));
    return Picture;
}

bool IsOtherPictureName(const std::string& Name) {
    // A name without an extension is turned away before Qt is asked. The contents are not looked
    // at, so decoding may still fail after a true answer.
    const QByteArray Extension = ExtensionOf(Name).toLatin1();
    return !Extension.isEmpty() && QImageReader::supportedImageFormats().contains(Extension);
}

} // namespace varnholt
