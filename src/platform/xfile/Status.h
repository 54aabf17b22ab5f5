#pragma once

#include <string>
#include <utility>

namespace xfile {

// Result of a file step: success, or failure with a message that says what failed and where.
class Status {
public:
    Status() = default;

    static Status Ok() { return {}; }
    static Status Error(std::string message)
    {
        Status status;
        status.failed_ = true;
        status.message_ = std::move(message);
        return status;
    }

    bool IsOk() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    const std::string& Message() const { return message_; }

private:
    bool failed_ = false;
    std::string message_;
};

} // namespace xfile
