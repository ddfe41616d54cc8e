#include "FileKind.h"

#include "model/archives/DataFile.h"
#include "model/archives/SoundFile.h"
#include "model/archives/VideoFile.h"
#include "model/shared/AsciiCase.h"
#include "model/shared/NamePattern.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace varnholt {

namespace {

// Adding a kind is a row here plus its class (and, for a window, a row in
// windows/frame/KindWindows).
constinit const TFileKindRow KindRows[] = {
    {TFileKind::fkHiScore, "high-score file", "hiscore.dat", kpFileAndEntry | kpEntryWindow,
     "HiScore", 7, nullptr, "hiscore hiscore-set"},
    {TFileKind::fkPCXImage, "PCX image", "*.pcx", kpFileAndEntry | kpEntryWindow, "Graphics", 4,
     nullptr, "pcx-info pcx-to-bmp bmp-to-pcx pcx-to-png png-to-pcx pcx-convert"},
    {TFileKind::fkSound, "SND archive", "*.snd", kpFile, "Data", 2, &THMM3SoundFile::Create,
     "list unpack pack create add delete rename extract merge test diff"},
    {TFileKind::fkVideo, "VID archive", "*.vid", kpFile, "Data", 3, &THMM3VideoFile::Create,
     "list unpack pack create add delete rename extract merge test diff"},
    {TFileKind::fkData, "LOD archive", "*.lod", kpFile, "Data", 1, &THMM3DataFile::Create,
     "list unpack pack create add delete rename extract merge test diff"},
    {TFileKind::fkText, "text", "*.txt", kpFileAndEntry | kpEntryWindow, "Text", 6, nullptr, ""},
    {TFileKind::fkSprite, "DEF sprite", "*.def", kpFileAndEntry | kpEntryWindow, "Graphics", 5,
     nullptr, "def-info def-export def-build"},
    {TFileKind::fkWave, "WAV sound", "*.wav", kpEntry, nullptr, 0, nullptr, ""},
    // Opened from disk only: a PNG entry of an archive shows in the browser's preview.
    {TFileKind::fkPicture, "PNG or BMP picture", "*.png;*.bmp", kpFile, "Graphics", 5, nullptr, ""},
};

constinit const TFileKindRow NoKindRow = {TFileKind::fkNone, "unknown", "",      0,
                                          nullptr,           0,         nullptr, ""};

std::vector<std::string> SplitPatterns(const std::string& Patterns) {
    std::vector<std::string> Result;
    size_t From = 0;
    while (From < Patterns.size()) {
        const size_t End = std::min(Patterns.find(';', From), Patterns.size());
        if (End > From)
            Result.push_back(Patterns.substr(From, End - From));
        From = End + 1;
    }
    return Result;
}

bool RowMatches(const TFileKindRow& Row, const std::string& Path) {
    for (const std::string& Pattern : SplitPatterns(Row.Patterns))
        if (NameMatchesPattern(ExtractFileName(Path), Pattern))
            return true;
    return false;
}

TFileKind FirstKindIn(unsigned Place, const std::string& Path) {
    for (const TFileKindRow& Row : KindRows)
        if ((Row.Places & Place) != 0 && RowMatches(Row, Path))
            return Row.Kind;
    return TFileKind::fkNone;
}

// The rows the Open dialog offers, in filter order.
std::vector<const TFileKindRow*> FilterRows() {
    std::vector<const TFileKindRow*> Rows;
    for (const TFileKindRow& Row : KindRows)
        if (Row.FilterGroup != nullptr)
            Rows.push_back(&Row);
    std::stable_sort(Rows.begin(), Rows.end(), [](const auto* A, const auto* B) {
        return A->FilterPosition < B->FilterPosition;
    });
    return Rows;
}

// The patterns of the filter rows in group Group, separated by ";".
std::string GroupPatterns(const std::vector<const TFileKindRow*>& Rows, std::string_view Group) {
    std::string Patterns;
    for (const TFileKindRow* Row : Rows)
        if (Row->FilterGroup == Group)
            Patterns += (Patterns.empty() ? "" : ";") + std::string(Row->Patterns);
    return Patterns;
}

} // namespace

std::span<const TFileKindRow> FileKinds() {
    return KindRows;
}

const TFileKindRow& FileKindRow(TFileKind Kind) {
    for (const TFileKindRow& Row : KindRows)
        if (Row.Kind == Kind)
            return Row;
    return NoKindRow;
}

std::string UpperCaseFileName(const std::string& Name) {
    std::string Upper = Name;
    std::transform(Upper.begin(), Upper.end(), Upper.begin(), UpperAscii);
    return Upper;
}

std::string LowerCaseFileName(const std::string& Name) {
    std::string Lower = Name;
    std::transform(Lower.begin(), Lower.end(), Lower.begin(), LowerAscii);
    return Lower;
}

TFileKind FileKindOf(const std::string& Path) {
    return FirstKindIn(kpFile, Path);
}

TFileKind EntryKindOf(const std::string& Name) {
    return FirstKindIn(kpEntry, Name);
}

bool EntryOpensInWindow(TFileKind Kind) {
    return (FileKindRow(Kind).Places & kpEntryWindow) != 0;
}

THMM3CustomArchiveClass ArchiveClassOf(TFileKind Kind) {
    return FileKindRow(Kind).ArchiveClass;
}

std::string OpenDialogFilterText() {
    const std::vector<const TFileKindRow*> Rows = FilterRows();
    std::string Filter;
    std::vector<std::string_view> Groups;
    std::string Supported;
    for (const TFileKindRow* Row : Rows) {
        Supported += std::string(Row->Patterns) + ";";
        if (std::find(Groups.begin(), Groups.end(), Row->FilterGroup) != Groups.end())
            continue;
        Groups.push_back(Row->FilterGroup);
        const std::string Patterns = GroupPatterns(Rows, Row->FilterGroup);
        Filter += std::string(Row->FilterGroup) + " (" + Patterns + ")|" + Patterns + "|";
    }
    return Filter + "All supported|" + Supported + "|All files (*.*)|*.*";
}

} // namespace varnholt
