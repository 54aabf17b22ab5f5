#pragma once

#include "platform/xfile/Guid.h"
#include "platform/xfile/Status.h"
#include "platform/xfile/Template.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xfile {

// Known templates, looked up by name or GUID. A registry may sit on a parent (the standard set, or a
// program's own set) whose templates it sees but does not change; a file's own templates go into a
// registry of its own on top of the one it was read with.
class TemplateRegistry {
public:
    explicit TemplateRegistry(std::shared_ptr<const TemplateRegistry> parent = nullptr);
    TemplateRegistry(const TemplateRegistry&) = delete;
    TemplateRegistry& operator=(const TemplateRegistry&) = delete;

    // Registers the templates of a template text ("xof 0303txt 0032" or a binary or compressed
    // header, then template definitions only). All or nothing: on failure nothing is registered.
    Status RegisterTemplates(std::string_view text);

    // Registers parsed templates: struct member types and dimension names are resolved (within
    // the batch first, then among the known templates), sizes derived. All or nothing.
    Status Add(std::vector<Template> templates, std::vector<const Template*>* added = nullptr);

    // By name: exact spelling first (here, then in the parents), then ignoring case, since real
    // files write "TextureFileName" for "TextureFilename".
    const Template* Find(std::string_view name) const;
    const Template* Find(const Guid& guid) const;

    // Templates registered in this registry (not its parents), in registration order.
    const std::vector<const Template*>& Own() const { return order_; }
    const TemplateRegistry* Parent() const { return parent_.get(); }

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NameMap = std::unordered_map<std::string, const Template*, NameHash, std::equal_to<>>;

    const Template* FindExact(std::string_view name) const;
    const Template* FindNoCase(const std::string& lowerName) const;

    std::shared_ptr<const TemplateRegistry> parent_;
    std::vector<std::unique_ptr<Template>> owned_;
    std::vector<const Template*> order_;
    NameMap byName_;
    NameMap byLowerName_;
    std::unordered_map<Guid, const Template*, GuidHash> byGuid_;
};

// The standard templates of the published format (mesh, frame, material, animation, skinning,
// effect, patch and progressive-mesh templates), shared by every reader.
std::shared_ptr<const TemplateRegistry> StandardTemplates();
// The text they are registered from.
std::string_view StandardTemplateText();

} // namespace xfile
