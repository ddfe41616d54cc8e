// The game's texts are Windows-1252 bytes: names in hiscore.dat, text entries of archives.
// Every byte has a character; not every character has a byte.
#pragma once

#include <QString>

#include <string>

namespace varnholt {

// The bytes as text; every byte survives the way back through TextToWindows1252.
QString Windows1252ToText(const std::string& Bytes);
// The text as bytes; a character that has no byte becomes "?".
std::string TextToWindows1252(const QString& Text);
// The index in Text of the first character that has no byte, or -1 when every one has.
qsizetype FirstCharacterWithoutByte(const QString& Text);

} // namespace varnholt
