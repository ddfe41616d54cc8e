// Text between the windows (QString) and the model (bytes): file names and the model's
// messages in the system's file-name encoding, and the game's own texts in Windows-1252.
#pragma once

#include <QString>

#include <string>

namespace varnholt {

// Bytes in the system's file-name encoding as text; bytes that are no valid text survive
// the round trip through BytesFromText.
QString TextFromBytes(const std::string& Bytes);
std::string BytesFromText(const QString& Text);

// The game's Windows-1252 bytes as text and back; every byte survives the round trip, a
// character that has no byte becomes "?". The five bytes that Windows-1252 leaves
// undefined stand for the C1 control of the same value, as the system's conversion does.
QString TextFromWindows1252(const std::string& Bytes);
std::string Windows1252FromText(const QString& Text);
// The index in Text of the first character that has no Windows-1252 byte, or -1 when every
// one has.
qsizetype FirstCharacterWithoutByte(const QString& Text);

} // namespace varnholt
