/*
 * Fixes the clock and decimal separator around each test, so that workspace names are predictable,
 * and loads an archive image by way of a real file.
 */
#include "ArchiveTestSupport.h"

#include <cstring>

namespace varnholt::test {} // namespace varnholt::test

namespace varnholt::test {

void ArchiveFixture::SetUp() {
    SetClockForTesting([this] { return Now; });
    SetDecimalSeparatorForTesting(".");
}

void ArchiveFixture::TearDown() {
    // The installed clock captures this fixture, so it must go before the fixture does.
    SetClockForTesting({});
    SetDecimalSeparatorForTesting("");
}

std::unique_ptr<THMM3CustomArchive>
ArchiveFixture::Load(THMM3CustomArchiveClass Kind, const TBytes& Bytes, const std::string& Name) {
    WriteFileBytes(ArchivePath(Name), Bytes);
    auto Archive = Kind();
    Archive->TempPath = Scratch / "Temp";
    Archive->LoadFromFile(ArchivePath(Name), Log.Job);
    return Archive;
}

} // namespace varnholt::test
