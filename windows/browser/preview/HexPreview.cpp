/*
 * Formats bytes as a hex dump, one line per kHexBytesPerLine bytes with offset, hex columns and
 * printable text; empty input gives empty text.
 */
#include "HexPreview.h"

#include <QStringList>

#include <algorithm>

namespace varnholt {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes the highest digit first: 0x1F with two digits shifts by 4 for "1", then by 0 for "F".
// Digits above the given count are cut off.
void AppendHex(QString& Line, uint64_t Value, int Digits) {
    for (int Shift = 4 * (Digits - 1); Shift >= 0; Shift -= 4)
        Line += QLatin1Char(kHexDigits[(Value >> Shift) & 0xF]);
}

// From must lie within Bytes, or the unsigned subtraction wraps. A short last line is padded with
// blanks so its text column stays aligned.
QString HexLine(const std::string& Bytes, size_t From) {
    const size_t Count = std::min<size_t>(kHexBytesPerLine, Bytes.size() - From);
    QString Line;
    Line.reserve(80);
    AppendHex(Line, From, 8);
    Line += QLatin1String("  ");
    for (size_t i = 0; i < kHexBytesPerLine; ++i) {
        if (i == kHexBytesPerLine / 2)
            Line += QLatin1Char(' ');
        if (i < Count)
            AppendHex(Line, static_cast<uint8_t>(Bytes[From + i]), 2);
        else
            Line += QLatin1String("  ");
        Line += QLatin1Char(' ');
    }
    Line += QLatin1Char(' ');
    for (size_t i = 0; i < Count; ++i) {
        const auto Byte = static_cast<uint8_t>(Bytes[From + i]);
        Line += QLatin1Char(Byte >= 0x20 && Byte < 0x7F ? static_cast<char>(Byte) : '.');
    }
    return Line;
}

} // namespace

QString HexDumpText(const std::string& Bytes) {
    QStringList Lines;
    Lines.reserve(static_cast<qsizetype>(Bytes.size() / kHexBytesPerLine + 1));
    for (size_t From = 0; From < Bytes.size(); From += kHexBytesPerLine)
        Lines.append(HexLine(Bytes, From));
    return Lines.join(QLatin1Char('\n'));
}

} // namespace varnholt
