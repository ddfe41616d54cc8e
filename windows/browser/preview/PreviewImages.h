// The pictures of the preview pane, decoded from a workspace file: the game's PCX images
// through the bitmap exchange, BMP files through the bitmap object, and the other images
// that Qt reads.
#pragma once

#include <QImage>
#include <QString>

#include <string>

namespace varnholt {

struct TPreviewPicture {
    QImage Image;   // null when the file holds no picture that can be shown
    QString Info;   // its size and bit depth: "640x480 8 bits"
    QString Reason; // why there is no picture
};

// A PCX image of the game.
TPreviewPicture DecodePCXPicture(const std::string& FileName);
// A BMP file, or any other image that Qt reads.
TPreviewPicture DecodeOtherPicture(const std::string& FileName);
// Whether Name's extension is that of an image Qt reads.
bool IsOtherPictureName(const std::string& Name);

} // namespace varnholt
