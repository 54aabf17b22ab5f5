/*
 * Builds a document in memory by running the member parser over a BuildValues list, which
 * ValueListSource hands out one value at a time. AddObject restores the document's values, wide,
 * layout and strings arrays to their earlier sizes when parsing fails or values are left over.
 * Objects get ids in call order, and a parent must exist before its children are added. References
 * are stored unresolved; Finish resolves them, hands the document over and leaves a new default
 * document in the builder.
 */
#include "platform/xfile/DocumentBuilder.h"

#include "platform/xfile/DocumentData.h"
#include "platform/xfile/MemberParser.h"

namespace xfile {

namespace {

// Values for the member parser from a BuildValues list.
class ValueListSource {
public:
    explicit ValueListSource(const BuildValues& values) : values_(values) {}

    bool ReadInteger(int64_t& out)
    {
        // Only integer entries are accepted here; a real is refused.
        if (pos_ >= values_.size() || values_[pos_].kind != BuildValue::Kind::Integer)
            return false;
        out = values_[pos_++].integer;
        return true;
    }
    bool ReadReal(double& out, ValueType)
    {
        // Integers are accepted and widened, so 1 for a FLOAT member gives 1.0. Strings are
        // refused.
        if (pos_ >= values_.size() || values_[pos_].kind == BuildValue::Kind::String)
            return false;
        const BuildValue& v = values_[pos_++];
        out = v.kind == BuildValue::Kind::Real ? v.real : static_cast<double>(v.integer);
        return true;
    }
    bool ReadString(std::string& out)
    {
        if (pos_ >= values_.size() || values_[pos_].kind != BuildValue::Kind::String)
            return false;
        out = values_[pos_++].text;
        return true;
    }
    size_t Remaining() const { return values_.size() - pos_; }
    size_t MinBytesPerValue() const { return 1; }
    std::string Where() const { return "value " + std::to_string(pos_); }

private:
    const BuildValues& values_;
    size_t pos_ = 0;
};

} // namespace

DocumentBuilder::DocumentBuilder(std::shared_ptr<const TemplateRegistry> templates, int floatBits)
{
    DocumentData& doc = doc_.Data();
    doc.templates = std::make_shared<TemplateRegistry>(templates ? std::move(templates) : StandardTemplates());
    // Any value other than 64 is stored as 32.
    doc.floatBits = floatBits == 64 ? 64 : 32;
}

Status DocumentBuilder::AddFileTemplate(std::string_view name)
{
    DocumentData& doc = doc_.Data();
    const Template* t = doc.templates->Find(name);
    if (!t)
        return Status::Error("unknown template " + std::string(name));
    doc.fileTemplates.push_back(t);
    return Status::Ok();
}

Status DocumentBuilder::AddObject(std::string_view templateName, std::string_view name, const BuildValues& values,
    uint32_t parent, uint32_t* created, std::optional<Guid> instanceGuid)
{
    DocumentData& doc = doc_.Data();
    const Template* t = doc.templates->Find(templateName);
    if (!t)
        return Status::Error("unknown template " + std::string(templateName));
    // The parent must already exist, so children are always added after their parents.
    if (parent != kTopLevel && parent >= doc.objects.size())
        return Status::Error("no parent object " + std::to_string(parent));

    ObjectRecord rec;
    rec.tmpl = t;
    rec.parent = parent;
    rec.guid = instanceGuid;
    const size_t valuesBefore = doc.values.size();
    const size_t wideBefore = doc.wide.size();
    const size_t layoutBefore = doc.layout.size();
    const size_t stringsBefore = doc.strings.size();
    ValueListSource source(values);
    // The layout may grow by at most LayoutBudget(values.size()) entries while this object is
    // parsed.
    MemberParser<ValueListSource> parser(doc, source, doc.layout.size() + LayoutBudget(values.size()));
    Status status;
    if (!parser.Parse(*t, rec))
        status = Status::Error(t->name + " " + std::string(name) + ": " + parser.Error());
    else if (source.Remaining() > 0)
        status = Status::Error(t->name + " " + std::string(name) + ": " + std::to_string(source.Remaining())
            + " values more than the template holds");
    // The object list is untouched until success, so trimming the four arrays leaves the document
    // as it was before the call.
    if (!status) {
        doc.values.resize(valuesBefore);
        doc.wide.resize(wideBefore);
        doc.layout.resize(layoutBefore);
        doc.strings.resize(stringsBefore);
        return status;
    }
    // The name string is added only after success, so a failed call leaves no name behind.
    if (!name.empty())
        rec.name = doc.AddString(name);
    const uint32_t index = static_cast<uint32_t>(doc.objects.size());
    doc.objects.push_back(std::move(rec));
    if (parent == kTopLevel) {
        doc.topLevel.push_back(index);
    } else {
        ChildLink link;
        link.object = index;
        // Children and references share one list in call order.
        doc.objects[parent].children.push_back(link);
    }
    if (created)
        *created = index;
    return Status::Ok();
}

Status DocumentBuilder::AddReference(uint32_t parent, std::string_view target, std::optional<Guid> targetGuid)
{
    DocumentData& doc = doc_.Data();
    if (parent >= doc.objects.size())
        return Status::Error("no parent object " + std::to_string(parent));
    // A reference needs a name or a GUID to be resolved by.
    if (target.empty() && !targetGuid)
        return Status::Error("a reference needs a name or a GUID");
    ChildLink link;
    link.isReference = true;
    if (!target.empty())
        link.referenceName = doc.AddString(target);
    link.referenceGuid = targetGuid;
    doc.objects[parent].children.push_back(std::move(link));
    return Status::Ok();
}

Document DocumentBuilder::Finish()
{
    // Resolving here binds references by GUID first, then by name, including references added
    // before their targets.
    ResolveReferences(doc_.Data());
    Document out = std::move(doc_);
    // The replacement is a default Document with the standard templates, not the registry this
    // builder was given.
    doc_ = Document();
    return out;
}

} // namespace xfile
