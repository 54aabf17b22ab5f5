#pragma once

#include "platform/xfile/Document.h"
#include "platform/xfile/Status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xfile {

// One member value handed to the builder.
struct BuildValue {
    enum class Kind : uint8_t { Integer, Real, String };

    BuildValue(int v) : kind(Kind::Integer), integer(v) {}
    BuildValue(unsigned v) : kind(Kind::Integer), integer(v) {}
    BuildValue(long v) : kind(Kind::Integer), integer(v) {}
    BuildValue(unsigned long v) : kind(Kind::Integer), integer(static_cast<int64_t>(v)) {}
    BuildValue(long long v) : kind(Kind::Integer), integer(v) {}
    BuildValue(unsigned long long v) : kind(Kind::Integer), integer(static_cast<int64_t>(v)) {}
    BuildValue(float v) : kind(Kind::Real), real(v) {}
    BuildValue(double v) : kind(Kind::Real), real(v) {}
    BuildValue(std::string v) : kind(Kind::String), text(std::move(v)) {}
    BuildValue(std::string_view v) : kind(Kind::String), text(v) {}
    BuildValue(const char* v) : kind(Kind::String), text(v) {}

    Kind kind;
    int64_t integer = 0;
    double real = 0;
    std::string text;
};

// The primitive values of an object in template member order, nested structs and arrays flattened
// (a Mesh: nVertices, then x, y, z of every vertex, nFaces, then each face's count and indices).
using BuildValues = std::vector<BuildValue>;

constexpr uint32_t kTopLevel = 0xFFFFFFFFu;

// Builds a document in memory, for writing. Every object is checked against its template as it is
// added: the values must match the member types and the array sizes that earlier members give.
class DocumentBuilder {
public:
    // templates: the templates objects may use (null: the standard set). floatBits: 32 or 64.
    explicit DocumentBuilder(std::shared_ptr<const TemplateRegistry> templates = nullptr, int floatBits = 32);

    // Marks a known template to be written before the data (in the order of the calls).
    Status AddFileTemplate(std::string_view name);
    // Adds an object under parent (kTopLevel for a top-level object); *created receives its id.
    Status AddObject(std::string_view templateName, std::string_view name, const BuildValues& values,
        uint32_t parent = kTopLevel, uint32_t* created = nullptr, std::optional<Guid> instanceGuid = std::nullopt);
    // Adds a reference "{ target }" as the next child of parent; resolved when the document is finished.
    Status AddReference(uint32_t parent, std::string_view target, std::optional<Guid> targetGuid = std::nullopt);

    // The document; the builder is empty afterwards.
    Document Finish();

private:
    Document doc_;
};

} // namespace xfile
