#pragma once

// The readers of the two encodings, filling a document from a file body. Both are one grammar
// (BodyParsers.cpp) over the text or the binary lexer.

#include "platform/xfile/DocumentData.h"
#include "platform/xfile/Status.h"

#include <functional>
#include <string_view>

namespace xfile {

// buffer is the whole file (or the inflated data of a compressed one); reading starts at start.
// The file's templates are registered in doc.templates as they come. release, when given, is told
// of the bytes the reader is done with (see TextLexer::SetRelease).
[[nodiscard]] Status ParseTextBody(std::string_view buffer, size_t start, DocumentData& doc,
    std::function<void(const char* to)> release = {});

// A buffer filled as it is read (see TextLexer::SetSource, BinaryLexer::SetSource): the bytes
// before loaded are there, and load brings in more. In text, no name, number or string may be
// longer than ahead bytes.
struct StreamSource {
    const char* loaded = nullptr;
    size_t ahead = 0;
    std::function<const char*(const char* want)> load;
};
[[nodiscard]] Status ParseTextBody(std::string_view buffer, size_t start, DocumentData& doc, StreamSource source,
    std::function<void(const char* to)> release);
[[nodiscard]] Status ParseBinaryBody(std::string_view buffer, size_t start, DocumentData& doc,
    std::function<void(const char* to)> release = {});
[[nodiscard]] Status ParseBinaryBody(std::string_view buffer, size_t start, DocumentData& doc, StreamSource source,
    std::function<void(const char* to)> release);

} // namespace xfile
