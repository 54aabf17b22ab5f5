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

// Reads a file from disk; the message names the file when it cannot be read. A text file is read
// a chunk at a time as the reader goes (see MappedFile), the other encodings whole.
Status ReadXFileFromPath(const std::string& path, Document& out,
    std::shared_ptr<const TemplateRegistry> templates = nullptr);

// How a text file is read from disk: chunk bytes at a time (see MappedFile), with
// at least ahead bytes read beyond every token, so that a name, number or string may be up to
// ahead bytes long. Tests take small ones, to put the chunks' edges everywhere.
struct ReadWindow {
    size_t chunk = size_t{2} << 20;
    size_t ahead = size_t{1} << 20;
};
Status ReadXFileFromPath(const std::string& path, Document& out, std::shared_ptr<const TemplateRegistry> templates,
    const ReadWindow& window);

} // namespace xfile
