/*
 * Registers both object template texts into a registry the caller owns, and reports on the debug
 * output whether the second text went in.
 */
#include "files/ObjectTemplates.h"

#include "platform/ui/Modal.h"

xfile::Status RegisterObjectTemplates(xfile::TemplateRegistry& registry)
{
    const xfile::Status first = registry.RegisterTemplates(kObjectTemplatesFirst);
    if (!first)
        return first;
    const xfile::Status second = registry.RegisterTemplates(kObjectTemplatesSecond);
    ui::DebugOutput(second ? QStringLiteral("Register templates test passed.\n")
                           : QStringLiteral("\nRegister templates test failed.\n"));
    return second;
}
