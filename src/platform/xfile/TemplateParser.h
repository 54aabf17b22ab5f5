#pragma once

#include "platform/xfile/GrammarTokens.h"
#include "platform/xfile/Status.h"
#include "platform/xfile/Template.h"

namespace xfile {

// Parse one template definition, after its "template" keyword (or token). The result names its
// struct member types and dimension members; TemplateRegistry::Add resolves them. Instantiated for
// TextLexer and BinaryLexer.
template <GrammarLexer Lexer>
[[nodiscard]] Status ParseTemplate(Lexer& lexer, Template& out);

} // namespace xfile
