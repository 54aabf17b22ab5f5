#include "platform/xfile/BodyParsers.h"

namespace xfile {

Status RegisterFileTemplates(DocumentData& doc, std::vector<Template>& pending)
{
    if (pending.empty())
        return Status::Ok();
    std::vector<const Template*> added;
    const Status s = doc.templates->Add(std::move(pending), &added);
    pending.clear();
    if (s)
        doc.fileTemplates.insert(doc.fileTemplates.end(), added.begin(), added.end());
    return s;
}

uint32_t StartObject(DocumentData& doc, uint32_t parent, std::string_view name, const std::optional<Guid>& guid)
{
    ObjectRecord& rec = doc.objects.emplace_back();
    rec.parent = parent;
    rec.guid = guid;
    if (!name.empty())
        rec.name = doc.AddString(name);
    return static_cast<uint32_t>(doc.objects.size() - 1);
}

} // namespace xfile
