// Copying between streams: inside the kernel, without passing the bytes through memory,
// where both are open files.
#pragma once

#include "platform/Streams.h"

#include <cstdint>
#include <vector>

namespace varnholt {

// Copies up to Count bytes from position FromPos of the file From to position ToPos of the
// file To. Falls back to reading and writing through Scratch where the kernel cannot copy.
// Returns how many bytes were copied: fewer when From ends early or a write fails.
int64_t CopyBetweenFiles(int From, int64_t FromPos, int To, int64_t ToPos, int64_t Count,
                         std::vector<uint8_t>& Scratch);

// Copies up to Count bytes from position FromPos of From to position ToPos of To: between
// two open files as CopyBetweenFiles does, otherwise a piece at a time through Scratch
// (From read with ReadAt, so several copies may read it at once; To written from ToPos on).
// Returns how many bytes were copied: fewer when From ends early or a write comes up short.
int64_t CopyBetweenStreams(TStream& From, int64_t FromPos, TStream& To, int64_t ToPos,
                           int64_t Count, std::vector<uint8_t>& Scratch);

} // namespace varnholt
