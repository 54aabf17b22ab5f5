#pragma once

#include "platform/xfile/Document.h"
#include "platform/xfile/Status.h"

#include <string>
#include <vector>

namespace xfile {

struct WriteOptions {
    Encoding encoding = Encoding::Text;
    int floatBits = 32;
    // Templates written before the data, in this order; null writes the document's FileTemplates().
    const std::vector<const Template*>* templates = nullptr;
};

// Writes the templates, then every top-level object with its children and references.
Status WriteXFile(const Document& doc, const WriteOptions& options, std::string& out);
Status WriteXFileToPath(const Document& doc, const WriteOptions& options, const std::string& path);

// Text form of one template definition, as the writer puts it in a file.
std::string TemplateText(const Template& t);

} // namespace xfile
