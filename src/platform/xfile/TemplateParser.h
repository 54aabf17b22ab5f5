#pragma once

#include "platform/xfile/BinaryLexer.h"
#include "platform/xfile/Status.h"
#include "platform/xfile/Template.h"
#include "platform/xfile/TextLexer.h"

namespace xfile {

// Parse one template definition, after its "template" keyword (or token). The result names its
// struct member types and dimension members; TemplateRegistry::Add resolves them.
Status ParseTextTemplate(TextLexer& lexer, Template& out);
Status ParseBinaryTemplate(BinaryLexer& lexer, Template& out);

} // namespace xfile
