// Which kind of file a name denotes, by the rule of the Open command: the name
// "HISCORE.DAT" first, then the extensions PCX, SND, VID and LOD, in any letter case.
#pragma once

#include "model/CustomArchive.h"
#include "platform/Paths.h"

#include <string>

namespace varnholt {

enum class TFileKind { fkNone, fkHiScore, fkPCXImage, fkSound, fkVideo, fkData };

// Upper-cases the ASCII letters; other bytes pass through untranslated.
std::string UpperCaseFileName(const std::string& Name);
std::string LowerCaseFileName(const std::string& Name);

TFileKind FileKindOf(const std::string& Path);
// The archive class of an archive kind; nullptr for the other kinds.
THMM3CustomArchiveClass ArchiveClassOf(TFileKind Kind);

} // namespace varnholt
