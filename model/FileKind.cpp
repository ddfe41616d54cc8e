#include "FileKind.h"

#include "model/DataFile.h"
#include "model/SoundFile.h"
#include "model/VideoFile.h"

#include <algorithm>

namespace varnholt {

std::string UpperCaseFileName(const std::string& Name) {
    std::string Upper = Name;
    std::transform(Upper.begin(), Upper.end(), Upper.begin(),
                   [](char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; });
    return Upper;
}

std::string LowerCaseFileName(const std::string& Name) {
    std::string Lower = Name;
    std::transform(Lower.begin(), Lower.end(), Lower.begin(),
                   [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; });
    return Lower;
}

TFileKind FileKindOf(const std::string& Path) {
    const std::string Name = UpperCaseFileName(ExtractFileName(Path));
    const std::string Ext = ExtractExtensionWithoutDot(Name);
    if (Name == "HISCORE.DAT")
        return TFileKind::fkHiScore;
    if (Ext == "PCX")
        return TFileKind::fkPCXImage;
    if (Ext == "SND")
        return TFileKind::fkSound;
    if (Ext == "VID")
        return TFileKind::fkVideo;
    if (Ext == "LOD")
        return TFileKind::fkData;
    return TFileKind::fkNone;
}

THMM3CustomArchiveClass ArchiveClassOf(TFileKind Kind) {
    switch (Kind) {
    case TFileKind::fkSound:
        return &THMM3SoundFile::Create;
    case TFileKind::fkVideo:
        return &THMM3VideoFile::Create;
    case TFileKind::fkData:
        return &THMM3DataFile::Create;
    default:
        return nullptr;
    }
}

} // namespace varnholt
