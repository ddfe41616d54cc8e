/*
 * Decodes picture bytes in memory through QImageReader and turns a failed read into
 * EInvalidGraphic.
 */
#include "QtImageRead.h"

#include "model/images/BmpFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace varnholt {

QImage ReadWithQt(const uint8_t* Data, size_t Size, const char* Format, const char* InvalidText) {
    // fromRawData makes no copy, so Data must stay valid until the read and the detach below are
    // done.
    const QByteArray Bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    QBuffer Device;
    Device.setData(Bytes);
    Device.open(QIODevice::ReadOnly);
    QImageReader Reader(&Device, Format);
    Reader.setAllocationLimit(kBitmapAllocationLimitMB);
    QImage Loaded;
    if (!Reader.read(&Loaded) || Loaded.isNull())
        throw EInvalidGraphic(InvalidText);
    Loaded.detach(); // the picture must not share the caller's bytes
    return Loaded;
}

} // namespace varnholt
