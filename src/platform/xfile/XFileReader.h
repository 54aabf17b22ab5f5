#pragma once

#include "platform/xfile/Document.h"
#include "platform/xfile/Status.h"
#include "platform/xfile/TemplateRegistry.h"

#include <memory>
#include <string>
#include <string_view>

namespace xfile {

// Reads a DirectX file from memory: text, binary or compressed encoding, 32- or 64-bit floats.
// templates is what the file may use besides its own definitions (null: the standard set).
//
// Objects whose template is neither defined by the file nor known are still read, generically:
// their values, children and references are kept as the file writes them (DataObject::GetTemplate()
// is null, GenericValueAt() gives the values). Real files use templates defined only by the
// programs that wrote them, and the rest of such a file is still of use.
//
// On failure the message says what failed and where (line and column, or byte offset).
Status ReadXFile(std::string_view bytes, Document& out, std::shared_ptr<const TemplateRegistry> templates = nullptr);

// Reads a file from disk; the message names the file when it cannot be read.
Status ReadXFileFromPath(const std::string& path, Document& out,
    std::shared_ptr<const TemplateRegistry> templates = nullptr);

} // namespace xfile
