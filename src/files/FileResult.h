// Result of a file step of the files layer: success, or failure with a cause the user can read.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

struct [[nodiscard]] FileResult {
    bool ok = true;
    std::string message; // the cause, empty on success
    bool cancelled = false; // the user stopped it: nothing to tell

    static FileResult Success() { return {}; }
    static FileResult Failure(std::string cause) { return {false, std::move(cause)}; }
    static FileResult Cancelled() { return {false, "cancelled", true}; }
    explicit operator bool() const { return ok; }
};

// Receives the debug-output lines of the readers and writers ("Save mesh test passed." ...).
using DebugLineSink = std::function<void(std::string_view line)>;
