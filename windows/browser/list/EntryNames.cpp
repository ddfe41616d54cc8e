#include "EntryNames.h"

#include <algorithm>
#include <cstdint>

namespace varnholt {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at Bytes[At] and its code point; 0 when the
// bytes there form none (a stray continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a sequence cut short).
size_t SequenceAt(const std::string& Bytes, size_t At, char32_t& Code) {
    const auto Byte = [&](size_t i) { return static_cast<uint8_t>(Bytes[At + i]); };
    const uint8_t Lead = Byte(0);
    size_t Length = 0;
    char32_t Minimum = 0;
    if (Lead < 0x80) {
        Code = Lead;
        return 1;
    }
    if ((Lead & 0xE0) == 0xC0) {
        Length = 2;
        Code = Lead & 0x1F;
        Minimum = 0x80;
    } else if ((Lead & 0xF0) == 0xE0) {
        Length = 3;
        Code = Lead & 0x0F;
        Minimum = 0x800;
    } else if ((Lead & 0xF8) == 0xF0) {
        Length = 4;
        Code = Lead & 0x07;
        Minimum = 0x10000;
    } else {
        return 0;
    }
    if (At + Length > Bytes.size())
        return 0;
    for (size_t i = 1; i < Length; ++i) {
        if ((Byte(i) & 0xC0) != 0x80)
            return 0;
        Code = (Code << 6) | (Byte(i) & 0x3F);
    }
    if (Code < Minimum || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
        return 0;
    return Length;
}

// Characters that would not show as themselves in one line of text.
bool ShownEscaped(char32_t Code) {
    return Code < 0x20 || (Code >= 0x7F && Code < 0xA0);
}

void AppendEscaped(QString& Text, uint8_t Byte) {
    Text += QLatin1String("\\x");
    Text += QLatin1Char(kHex[Byte >> 4]);
    Text += QLatin1Char(kHex[Byte & 0x0F]);
}

int HexDigit(QChar C) {
    const char16_t Code = C.unicode();
    if (Code >= u'0' && Code <= u'9')
        return Code - u'0';
    if (Code >= u'a' && Code <= u'f')
        return Code - u'a' + 10;
    if (Code >= u'A' && Code <= u'F')
        return Code - u'A' + 10;
    return -1;
}

} // namespace

QString NameText(const std::string& Bytes) {
    // Most names are printable ASCII without a backslash, which shows as it is: one
    // conversion instead of one per character (a 5,000-entry list converts them all).
    if (std::all_of(Bytes.begin(), Bytes.end(),
                    [](char C) { return C >= 0x20 && C < 0x7F && C != '\\'; }))
        return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    QString Text;
    Text.reserve(static_cast<qsizetype>(Bytes.size()));
    size_t At = 0;
    while (At < Bytes.size()) {
        char32_t Code = 0;
        const size_t Length = SequenceAt(Bytes, At, Code);
        if (Length == 0 || ShownEscaped(Code)) {
            // Each byte of the sequence on its own: a C1 control's two bytes are two escapes.
            const size_t Count = Length == 0 ? 1 : Length;
            for (size_t i = 0; i < Count; ++i)
                AppendEscaped(Text, static_cast<uint8_t>(Bytes[At + i]));
            At += Count;
            continue;
        }
        if (Code == U'\\')
            Text += QLatin1String("\\\\");
        else if (QChar::requiresSurrogates(Code))
            Text.append(QChar(QChar::highSurrogate(Code))).append(QChar(QChar::lowSurrogate(Code)));
        else
            Text += QChar(static_cast<char16_t>(Code));
        At += Length;
    }
    return Text;
}

std::string NameBytes(const QString& Text) {
    std::string Bytes;
    qsizetype Plain = 0; // where the run of text not yet converted starts
    const auto Flush = [&](qsizetype End) { Bytes += Text.mid(Plain, End - Plain).toStdString(); };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] != QLatin1Char('\\'))
            continue;
        if (i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\\')) {
            Flush(i);
            Bytes += '\\';
            Plain = ++i + 1;
        } else if (i + 3 < Text.size() && Text[i + 1] == QLatin1Char('x') &&
                   HexDigit(Text[i + 2]) >= 0 && HexDigit(Text[i + 3]) >= 0) {
            Flush(i);
            Bytes += static_cast<char>(HexDigit(Text[i + 2]) * 16 + HexDigit(Text[i + 3]));
            i += 3;
            Plain = i + 1;
        }
    }
    Flush(Text.size());
    return Bytes;
}

QString EntryNameText(const THMM3ArchiveEntry& Entry) {
    return NameText(Entry.NameText());
}

QString UnopenableEntryText(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry) {
    if (Archive.InArchiveOnly(Entry))
        return QStringLiteral("The entry \"%1\" cannot be opened: a later entry has the same "
                              "name, and the workspace holds that one's file. Make keeps this "
                              "entry as the archive holds it.")
            .arg(EntryNameText(Entry));
    return QStringLiteral("The entry \"%1\" cannot be opened: its name is not a plain file name.")
        .arg(EntryNameText(Entry));
}

} // namespace varnholt
