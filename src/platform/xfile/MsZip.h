#pragma once

#include "platform/xfile/LargeArrayAllocator.h"
#include "platform/xfile/Status.h"

#include <string_view>
#include <vector>

namespace xfile {

// Decompresses the body of a "tzip"/"bzip" file (everything after the 16-byte header): a DWORD with
// the size of the whole uncompressed file (header included), then blocks of
//   WORD uncompressed size, WORD compressed size, "CK", raw deflate data,
// each inflating to at most 32 KB with the output so far as its dictionary. The output grows only
// as blocks actually inflate, and must match both the block sizes and the declared total.
using InflatedBytes = std::vector<char, UnsetArrayAllocator<char>>;
Status DecompressMsZip(std::string_view body, InflatedBytes& out);

} // namespace xfile
