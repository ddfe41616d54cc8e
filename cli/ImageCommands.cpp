// pcx-info, pcx-to-bmp, bmp-to-pcx, pcx-to-png, png-to-pcx, pcx-convert, hiscore and
// hiscore-set: the PCX image and high-score models driven from the command line.
#include "BitmapImport.h"
#include "Commands.h"
#include "ImagingLibrary.h"
#include "OutputText.h"
#include "PngImport.h"

#include "model/datafiles/HiScoreFile.h"
#include "model/images/PCXImage.h"
#include "model/images/PngWriter.h"
#include "model/shared/NumberText.h"
#include "platform/Errors.h"
#include "platform/SaveFile.h"

#include <cstdio>
#include <strings.h>

namespace varnholt::cli {

namespace {

// An image that holds nothing cannot be exported or saved: that is a failure here.
void RequireImage(const THMM3PCXImage& Image, const std::string& FileName) {
    if (Image.IsEmpty())
        throw Exception("\"" + FileName + "\" holds no valid image.");
}

int PcxInfo(const TArguments& Args) {
    THMM3PCXImage Image;
    Image.LoadFromFile(Args[0]);
    std::printf("%s\n", ImageStatusText(Image).c_str());
    return kExitOk;
}

int PcxToBmp(const TArguments& Args) {
    THMM3PCXImage Image;
    Image.LoadFromFile(Args[0]);
    RequireImage(Image, Args[0]);
    TSaveFileStream Out(Args[1]);
    Image.WriteBitmap(Out);
    Out.Commit();
    return kExitOk;
}

int BmpToPcx(const TArguments& Args) {
    RunImagingFunction(kBitmapImportSymbol, Args[0], Args[1]);
    return kExitOk;
}

int PcxToPng(const TArguments& Args) {
    THMM3PCXImage Image;
    Image.LoadFromFile(Args[0]);
    RequireImage(Image, Args[0]);
    SaveImagePngFile(Image, Args[1]);
    return kExitOk;
}

int PngToPcx(const TArguments& Args) {
    const std::string Warning = RunImagingFunction(kPngImportSymbol, Args[0], Args[1]);
    if (!Warning.empty())
        std::fprintf(stderr, "warning: %s\n", Warning.c_str());
    return kExitOk;
}

int PcxConvert(const TArguments& Args) {
    THMM3PCXImage Image;
    Image.LoadFromFile(Args[0]);
    RequireImage(Image, Args[0]);
    if (Image.PixelFormat == pcx8bit)
        Image.ConvertTo24Bit();
    else
        Image.ConvertTo8Bit();
    Image.SaveToFile(Args[1]);
    return kExitOk;
}

void PrintRecords(THiScoreTable Table, const THHM3HiScoreFile& File) {
    for (int i = 0; i < File.RecordCount(); ++i) {
        THHM3HiScoreRecord Rec;
        File.GetRecord(Table, i, Rec);
        std::printf("%s\t%d\t", HiScoreTableName(Table), i);
        WriteName(stdout, Rec.PlayerName());
        std::printf("\t");
        WriteName(stdout, Rec.MapName());
        std::printf("\t%u\t%u\t%u\t%u\n", Rec.Days, Rec.HiScore, Rec.Heroes, Rec.Reserved);
    }
}

// The table a command line names, in any letter case.
THiScoreTable TableNamed(const std::string& Name) {
    for (THiScoreTable Table : kHiScoreTables)
        if (::strcasecmp(Name.c_str(), HiScoreTableName(Table)) == 0)
            return Table;
    throw TUsageError("TABLE must be Company or Standart, not \"" + Name + "\"");
}

int HiScore(const TArguments& Args) {
    THHM3HiScoreFile File;
    File.LoadFromFile(Args[0]);
    for (THiScoreTable Table : kHiScoreTables)
        PrintRecords(Table, File);
    return kExitOk;
}

int HiScoreSet(const TArguments& Args) {
    const THiScoreTable Table = TableNamed(Args[1]);
    int32_t Index = -1;
    if (!TryStrToInt32(Args[2], Index) || Index < 0 || Index >= THHM3HiScoreFile::kRecordCount)
        throw TUsageError("INDEX must be a number from 0 to 10, not \"" + Args[2] + "\"");

    THHM3HiScoreFile File;
    File.LoadFromFile(Args[0]);
    THHM3HiScoreRecord Rec;
    File.GetRecord(Table, Index, Rec);
    // As the grid's Make: a number that does not convert keeps the stored value.
    const int32_t Days = StrToInt32Def(Args[5], static_cast<int32_t>(Rec.Days));
    const int32_t Score = StrToInt32Def(Args[6], static_cast<int32_t>(Rec.HiScore));
    const int32_t Heroes = StrToInt32Def(Args[7], static_cast<int32_t>(Rec.Heroes));
    File.SetRecord(Table, Index, Args[3], Args[4], Days, static_cast<uint32_t>(Score), Heroes);
    File.SaveToFile(Args[0]);
    return kExitOk;
}

const TCommand kCommands[] = {
    {"pcx-info", "FILE", 1, 1, PcxInfo},
    {"pcx-to-bmp", "IN OUT", 2, 2, PcxToBmp},
    {"bmp-to-pcx", "IN OUT", 2, 2, BmpToPcx},
    {"pcx-to-png", "IN OUT", 2, 2, PcxToPng},
    {"png-to-pcx", "IN OUT", 2, 2, PngToPcx},
    {"pcx-convert", "IN OUT", 2, 2, PcxConvert},
    {"hiscore", "FILE", 1, 1, HiScore},
    {"hiscore-set", "FILE TABLE INDEX PLAYER MAP DAYS HISCORE HEROES", 8, 8, HiScoreSet},
};

} // namespace

std::span<const TCommand> ImageCommands() {
    return kCommands;
}

} // namespace varnholt::cli
