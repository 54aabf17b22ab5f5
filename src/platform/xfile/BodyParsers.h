#pragma once

// The readers of the two encodings, filling a document from a file body.

#include "platform/xfile/DocumentData.h"
#include "platform/xfile/Status.h"

#include <string_view>

namespace xfile {

// buffer is the whole file (or the inflated data of a compressed one); reading starts at start.
// The file's templates are registered in doc.templates as they come.
Status ParseTextBody(std::string_view buffer, size_t start, DocumentData& doc);
Status ParseBinaryBody(std::string_view buffer, size_t start, DocumentData& doc);

// Steps both readers share.

// Registers the templates defined since the last data object. They are registered as a group, so
// that a template may use one defined after it in the same group.
Status RegisterFileTemplates(DocumentData& doc, std::vector<Template>& pending);
// Adds the record of a data object under parent (kNone at top level) and returns its index.
uint32_t StartObject(DocumentData& doc, uint32_t parent, std::string_view name, const std::optional<Guid>& guid);

} // namespace xfile
