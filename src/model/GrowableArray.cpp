/*
 * Holds the allocation-failure test hook that the arrays check before they allocate, and the
 * owner-less out-of-memory message box they show when an allocation is refused.
 */
#include "model/GrowableArray.h"

#include "platform/ui/Modal.h"

namespace qtz {
namespace {
unsigned g_allocationsBeforeFailure = 0;
unsigned g_failuresPending = 0;
}

void ReportOutOfMemory(const char* text)
{
    ui::MessageBox(nullptr, QString::fromLatin1(text), QString::fromLatin1(kOutOfMemoryCaption), ui::MB_OK);
}

void FailAllocations(unsigned skip, unsigned count)
{
    g_allocationsBeforeFailure = skip;
    g_failuresPending = count;
}

bool AllocationAllowed()
{
    if (g_failuresPending == 0)
        return true;
    // Allocations still to skip are counted down before any pending failure is used, so failures
    // start only after the skips run out.
    if (g_allocationsBeforeFailure > 0) {
        --g_allocationsBeforeFailure;
        return true;
    }
    --g_failuresPending;
    return false;
}

} // namespace qtz
