#include "TextCodec.h"

#include <QByteArray>
#include <QFile>

#include <array>
#include <cstdint>

namespace varnholt {

namespace {

// Windows-1252 at 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of Code; false when it has none.
bool ByteOf(char16_t Code, char& Byte) {
    if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) {
        Byte = static_cast<char>(Code);
        return true;
    }
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == Code) {
            Byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

QString TextFromBytes(const std::string& Bytes) {
    return QFile::decodeName(QByteArray::fromStdString(Bytes));
}

std::string BytesFromText(const QString& Text) {
    return QFile::encodeName(Text).toStdString();
}

QString TextFromWindows1252(const std::string& Bytes) {
    QString Text;
    Text.reserve(static_cast<qsizetype>(Bytes.size()));
    for (char C : Bytes) {
        const auto Byte = static_cast<uint8_t>(C);
        Text += QChar(Byte >= 0x80 && Byte < 0xA0 ? kHighControls[Byte - 0x80] : char16_t{Byte});
    }
    return Text;
}

std::string Windows1252FromText(const QString& Text) {
    std::string Bytes;
    Bytes.reserve(static_cast<size_t>(Text.size()));
    for (QChar C : Text) {
        char Byte = '?';
        ByteOf(C.unicode(), Byte);
        Bytes += Byte;
    }
    return Bytes;
}

qsizetype FirstCharacterWithoutByte(const QString& Text) {
    char Byte = 0;
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (!ByteOf(Text[i].unicode(), Byte))
            return i;
    return -1;
}

} // namespace varnholt
