// Pictures made by other programs, PNG and BMP files, as the game's pixels: the one way in
// for every command that takes a picture (the image window's open and "Assign Bitmap...",
// the browser's "Import image...", varnholt-cli's bmp-to-pcx and png-to-pcx, the frames of
// def-build and "Replace frame..."), so that a picture is read by one rule and each failure
// says one text; and the game's images back out as PNG or BMP files.
#pragma once

#include "model/images/PCXImage.h"
#include "model/sprites/DefBuild.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace varnholt {

enum class TPictureFormat { pfPng, pfBmp };

// The format of a picture file image: PNG by its signature, anything else a bitmap.
TPictureFormat PictureFormatOf(const uint8_t* Data, size_t Size);

// The picture in Data as it is stored: an indexed one (PNG colour type 3, BMP of 1, 4 or 8
// bits) as indices and colour table, any other as colours (and a PNG's alpha). Format says
// what Data must be. Raises EInvalidGraphic with the reader's text when it is not a
// readable picture of the format. A bitmap of 0 x 0 pixels is a picture without pixels.
TFramePicture ReadPicture(const uint8_t* Data, size_t Size, TPictureFormat Format);
// The picture file FileName, of the format its content shows; EFOpenError when it cannot
// be opened, EInvalidGraphic as ReadPicture.
TFramePicture ReadPictureFile(const std::string& FileName);
// The same, noting in Format the format it was read as.
TFramePicture LoadPictureFile(const std::string& FileName, TPictureFormat& Format);

// Image becomes Picture: an indexed picture an 8-bit image with its colour table as the
// palette (the entries after it black), any other a 24-bit image of its colours (a PNG's
// alpha is dropped). A picture without pixels gives an empty image. Raises
// EImageTooLarge, the image untouched, when the pixels do not fit the game's format.
void CopyFromPicture(THMM3PCXImage& Image, const TFramePicture& Picture);

// The picture file In (of Format, or of the format its content shows) written as the PCX
// image Out, which is replaced only once it is whole. A picture without pixels raises
// Exception "\"In\" holds no valid image." Returns what the user is told besides (the
// transparency a PNG loses), or nothing.
std::string ConvertPictureFile(const std::string& In, const std::string& Out,
                               std::optional<TPictureFormat> Format = std::nullopt);

// Image as a picture file of Format, replaced only once it is whole: an 8-bit image stays
// indexed with its palette.
void SavePictureFile(const THMM3PCXImage& Image, const std::string& FileName,
                     TPictureFormat Format);

} // namespace varnholt
