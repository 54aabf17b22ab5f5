// The model's arrays report a failed allocation with a message box; the fuzz build has no Qt, so
// the report is dropped here (the arrays still refuse the allocation and say so by their result).
#pragma once

#include "model/GrowableArray.h"

namespace qtz {
void ReportOutOfMemory(const char*) {}
void FailAllocations(unsigned, unsigned) {}
bool AllocationAllowed()
{
    return true;
}
} // namespace qtz
