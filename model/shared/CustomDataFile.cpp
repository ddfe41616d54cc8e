/*
 * Both file methods only open a stream and pass it to the virtual stream methods, so a derived
 * class that overrides just those two gets loading and saving by name as well.
 */
#include "CustomDataFile.h"

#include "platform/SaveFile.h"

namespace varnholt {

THHM3CustomDataFile::~THHM3CustomDataFile() {
    THHM3CustomDataFile::Reset();
}

void THHM3CustomDataFile::LoadFromFile(const std::string& FileName) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    LoadFromStream(Stream);
}

void THHM3CustomDataFile::LoadFromStream(TStream&) {}

void THHM3CustomDataFile::SaveToFile(const std::string& FileName) {
    TSaveFileStream Stream(FileName);
    SaveToStream(Stream);
    // Reached only when SaveToStream returned without raising.
    Stream.Commit();
}

void THHM3CustomDataFile::SaveToStream(TStream&) {}

} // namespace varnholt
