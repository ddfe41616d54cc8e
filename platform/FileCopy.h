// Copying between open files inside the kernel, without passing the bytes through memory.
#pragma once

#include <cstdint>
#include <vector>

namespace varnholt {

// Copies up to Count bytes from position FromPos of the file From to position ToPos of the
// file To. Falls back to reading and writing through Scratch where the kernel cannot copy.
// Returns how many bytes were copied: fewer when From ends early or a write fails.
int64_t CopyBetweenFiles(int From, int64_t FromPos, int To, int64_t ToPos, int64_t Count,
                         std::vector<uint8_t>& Scratch);

} // namespace varnholt
