/*
 * Implements an "info" command that describes one file to `out`, either as plain text or as one
 * JSON object per run, with errors sent to `err`. RunInfoCommand parses the arguments and tells
 * palettes, other programs' models and DirectX or object files apart by their first bytes, their
 * extension and KindOfModelFile. Each kind is read with its own reader and printed by its own
 * Print function. Json, Number and OneLine format the values and messages. The exit code is 0 when
 * a description was printed, 1 when the file could not be read and 2 for bad arguments.
 */
#include "files/InfoCommand.h"

#include "files/ModelImport.h"

#include "files/ObjectFileFormat.h"
#include "files/ObjectTemplates.h"
#include "materials/PaletteFile.h"
#include "platform/xfile/XFileReader.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- JSON text

bool IsUtf8(std::string_view text)
{
    // Checks only the shape of each sequence: the lead byte 110xxxxx, 1110xxxx or 11110xxx fixes
    // 1, 2 or 3 continuation bytes, each of the form 10xxxxxx. Example: C3 A9 passes.
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c >= 0x80) {
            // Any other byte of 0x80 or more, such as a stray continuation byte, fails the whole
            // text.
            if ((c >> 5) == 0x6)
                extra = 1;
            else if ((c >> 4) == 0xE)
                extra = 2;
            else if ((c >> 3) == 0x1E)
                extra = 3;
            else
                return false;
        }
        // Fails a sequence cut off by the end of the text. The right side cannot underflow because
        // i is always less than the size here.
        if (extra > text.size() - i - 1)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return false;
        i += extra + 1;
    }
    return true;
}

// A JSON string. Text that is not UTF-8 is taken as Latin-1, the usual encoding of old files.
std::string Json(std::string_view text)
{
    // The choice is made once for the whole string, so a single bad byte turns every high byte
    // into an escape.
    const bool utf8 = IsUtf8(text);
    std::string out = "\"";
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (c < 0x20 || (c >= 0x80 && !utf8)) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            // In UTF-8 text, multi-byte sequences pass through unchanged.
            out += ch;
        }
    }
    return out + "\"";
}

std::string Number(double value)
{
    char buffer[32];
    // Nine significant digits are enough to bring a float back exactly: 0.1f prints as
    // 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

std::string OneLine(std::string text)
{
    // Keeps each reader message on a single line of `err`.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// ---- DirectX and object files

struct MeshInfo {
    // The counts are those the file declares, 0 when it declares none.
    std::string name;
    uint32_t vertices = 0;
    uint32_t faces = 0;
    uint32_t normals = 0;
    uint32_t textureCoords = 0;
    uint32_t materials = 0;
};

uint32_t CountOfChild(const xfile::DataObject& object, std::string_view templateName, const char* member)
{
    // Only the first valid child of the template counts. A missing member, or one that is not
    // unsigned, gives 0.
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        const xfile::DataObject child = object.Child(i).object;
        if (child.IsValid() && child.Is(templateName))
            return child.Member(member).UInt().value_or(0);
    }
    return 0;
}

MeshInfo DescribeMesh(const xfile::DataObject& mesh)
{
    MeshInfo info;
    info.name = std::string(mesh.Name());
    // Reads the declared nVertices and nFaces, not the lengths of the arrays.
    info.vertices = mesh.Member("nVertices").UInt().value_or(0);
    info.faces = mesh.Member("nFaces").UInt().value_or(0);
    info.normals = CountOfChild(mesh, "MeshNormals", "nNormals");
    info.textureCoords = CountOfChild(mesh, "MeshTextureCoords", "nTextureCoords");
    info.materials = CountOfChild(mesh, "MeshMaterialList", "nMaterials");
    return info;
}

// What an object file holds as a model: points, faces, groups, materials, and what the reader
// could not keep.
void PrintModel(const ObjectFileImage& image, bool json, std::ostream& out)
{
    const MeshImage& mesh = image.mesh;
    if (json) {
        // The JSON form starts with a comma because it is added as a "model" member to an object
        // the caller has opened and will close.
        out << ", \"model\": {\"points\": " << mesh.vertices.size() << ", \"faces\": " << mesh.faces.size() << ", \"groups\": [";
        for (size_t g = 0; g < image.groups.size(); ++g)
            out << (g ? ", " : "") << image.groups[g].points.size();
        out << "], \"materials\": [";
        for (size_t i = 0; i < mesh.materials.size(); ++i) {
            const MaterialRecord& m = mesh.materials[i];
            out << (i ? ", " : "") << "{\"name\": " << Json(m.name) << ", \"r\": " << int(m.red) << ", \"g\": " << int(m.green)
                << ", \"b\": " << int(m.blue) << ", \"a\": " << int(m.alpha) << ", \"texture\": " << Json(m.textureName) << "}";
        }
        out << "], \"notes\": [";
        const std::vector<std::string> notes = image.losses.Lines();
        for (size_t i = 0; i < notes.size(); ++i)
            out << (i ? ", " : "") << Json(notes[i]);
        out << "]}";
        return;
    }
    out << "Model: " << mesh.vertices.size() << " points, " << mesh.faces.size() << " faces, " << image.groups.size()
        << " groups, " << mesh.materials.size() << " materials\n";
    for (size_t g = 0; g < image.groups.size(); ++g)
        out << "  group " << g << ": " << image.groups[g].points.size() << " points\n";
    for (size_t i = 0; i < mesh.materials.size(); ++i) {
        const MaterialRecord& m = mesh.materials[i];
        out << "  material " << i << " " << (m.name.empty() ? "(unnamed)" : m.name) << ": colour " << int(m.red) << " "
            << int(m.green) << " " << int(m.blue) << " " << int(m.alpha) << ", texture "
            << (m.textureName.empty() ? "(none)" : m.textureName) << "\n";
    }
    for (const std::string& note : image.losses.Lines())
        out << "  not kept: " << note << "\n";
}

void PrintDocument(const xfile::Document& doc, const std::string& path, bool json, std::ostream& out,
                   const ObjectFileImage* model)
{
    // A compressed file is labelled "compressed". The text output then adds the underlying
    // encoding in parentheses.
    const char* encoding = doc.IsCompressed() ? "compressed" : doc.GetEncoding() == xfile::Encoding::Text ? "text" : "binary";
    std::vector<MeshInfo> meshes;
    size_t frames = 0;
    // Meshes and frames are counted over ObjectAt, while the object list that is printed uses only
    // the top-level objects.
    for (size_t i = 0; i < doc.ObjectCount(); ++i) {
        const xfile::DataObject object = doc.ObjectAt(i);
        if (object.Is("Mesh"))
            meshes.push_back(DescribeMesh(object));
        else if (object.Is("Frame"))
            ++frames;
    }
    if (json) {
        out << "{\"encoding\": " << Json(encoding) << ", \"floatBits\": " << doc.FloatBits() << ", \"templates\": [";
        for (size_t i = 0; i < doc.FileTemplates().size(); ++i)
            out << (i ? ", " : "") << Json(doc.FileTemplates()[i]->name);
        out << "], \"objects\": [";
        for (size_t i = 0; i < doc.TopLevelCount(); ++i) {
            const xfile::DataObject object = doc.TopLevel(i);
            out << (i ? ", " : "") << "{\"template\": " << Json(object.TemplateName()) << ", \"name\": " << Json(object.Name()) << "}";
        }
        out << "], \"meshes\": [";
        for (size_t i = 0; i < meshes.size(); ++i) {
            const MeshInfo& m = meshes[i];
            out << (i ? ", " : "") << "{\"name\": " << Json(m.name) << ", \"vertices\": " << m.vertices << ", \"faces\": " << m.faces
                << ", \"normals\": " << m.normals << ", \"textureCoords\": " << m.textureCoords << ", \"materials\": " << m.materials << "}";
        }
        out << "], \"frames\": " << frames;
        // The model member goes inside the same object, before the closing brace.
        if (model)
            PrintModel(*model, true, out);
        out << "}\n";
        return;
    }
    out << path << ": DirectX file, " << encoding;
    if (doc.IsCompressed())
        out << " (" << (doc.GetEncoding() == xfile::Encoding::Text ? "text" : "binary") << ")";
    out << " encoding, " << doc.FloatBits() << "-bit floats\n";
    out << "Templates defined in the file: " << doc.FileTemplates().size() << "\n";
    for (const xfile::Template* t : doc.FileTemplates())
        out << "  " << t->name << "\n";
    out << "Top-level objects: " << doc.TopLevelCount() << "\n";
    for (size_t i = 0; i < doc.TopLevelCount(); ++i) {
        const xfile::DataObject object = doc.TopLevel(i);
        out << "  " << object.TemplateName();
        if (!object.Name().empty())
            out << " " << object.Name();
        out << "\n";
    }
    out << "Meshes: " << meshes.size() << "\n";
    for (const MeshInfo& m : meshes)
        out << "  " << (m.name.empty() ? "(unnamed)" : m.name) << ": " << m.vertices << " vertices, " << m.faces << " faces, "
            << m.normals << " normals, " << m.textureCoords << " texture coordinates, " << m.materials << " materials\n";
    out << "Frames: " << frames << "\n";
    if (model)
        PrintModel(*model, false, out);
}

// ---- the models of other programs

void PrintImport(const MeshImage& mesh, const std::vector<std::string>& notes, const char* kind,
                 const std::string& path, bool json, std::ostream& out)
{
    if (json) {
        // Normals are reported as per corner only when the mesh holds corner normals; otherwise
        // they count as per point.
        out << "{\"kind\": " << Json(kind) << ", \"model\": {\"points\": " << mesh.vertices.size() << ", \"faces\": "
            << mesh.faces.size() << ", \"cornerNormals\": " << (mesh.HasCornerNormals() ? "true" : "false")
            << ", \"textureCoords\": " << (mesh.hasTextureCoords ? "true" : "false") << ", \"materials\": [";
        for (size_t i = 0; i < mesh.materials.size(); ++i) {
            const MaterialRecord& m = mesh.materials[i];
            out << (i ? ", " : "") << "{\"name\": " << Json(m.name) << ", \"r\": " << int(m.red) << ", \"g\": " << int(m.green)
                << ", \"b\": " << int(m.blue) << ", \"a\": " << int(m.alpha) << ", \"texture\": " << Json(m.textureName) << "}";
        }
        out << "], \"notes\": [";
        for (size_t i = 0; i < notes.size(); ++i)
            out << (i ? ", " : "") << Json(notes[i]);
        out << "]}}\n";
        return;
    }
    out << path << ": " << kind << "\n";
    out << "Model: " << mesh.vertices.size() << " points, " << mesh.faces.size() << " faces, " << mesh.materials.size()
        << " materials, normals " << (mesh.HasCornerNormals() ? "per corner" : "per point") << ", "
        << (mesh.hasTextureCoords ? "with" : "without") << " texture coordinates\n";
    for (size_t i = 0; i < mesh.materials.size(); ++i) {
        const MaterialRecord& m = mesh.materials[i];
        out << "  material " << i << " " << (m.name.empty() ? "(unnamed)" : m.name) << ": colour " << int(m.red) << " "
            << int(m.green) << " " << int(m.blue) << " " << int(m.alpha) << ", texture "
            << (m.textureName.empty() ? "(none)" : m.textureName) << "\n";
    }
    for (const std::string& note : notes)
        out << "  not kept: " << note << "\n";
}

// ---- palette files

void PrintPalette(const std::vector<MaterialRecord>& materials, const PaletteResult& result, const std::string& path,
    bool json, std::ostream& out)
{
    if (json) {
        out << "{\"materials\": [";
        for (size_t i = 0; i < materials.size(); ++i) {
            const MaterialRecord& m = materials[i];
            out << (i ? ", " : "") << "{\"name\": " << Json(m.name) << ", \"r\": " << int(m.red) << ", \"g\": " << int(m.green)
                << ", \"b\": " << int(m.blue) << ", \"a\": " << int(m.alpha) << ", \"power\": " << Number(m.power)
                << ", \"texture\": " << Json(m.textureName) << "}";
        }
        out << "]}\n";
        return;
    }
    out << path << ": material palette, " << materials.size() << " materials";
    // A text palette gets a note and is still printed, usually with no materials, since only
    // binary palettes are read.
    if (result.status == PaletteStatus::TextPalette)
        out << " (a text palette: materials are read from binary palettes only)";
    out << "\n";
    for (size_t i = 0; i < materials.size(); ++i) {
        const MaterialRecord& m = materials[i];
        out << "  " << i << " " << (m.name.empty() ? "(unnamed)" : m.name) << ": colour " << int(m.red) << " " << int(m.green) << " "
            << int(m.blue) << " " << int(m.alpha) << ", power " << Number(m.power) << ", texture "
            << (m.textureName.empty() ? "(none)" : m.textureName) << "\n";
    }
}

std::string FirstBytes(const std::string& path, size_t count)
{
    // A file that is missing or shorter than `count` gives fewer bytes, or none, instead of an
    // error.
    std::ifstream file(path, std::ios::binary);
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

bool EndsWith(const std::string& text, std::string_view suffix)
{
    // Only `text` is lower-cased, so `suffix` must be given in lower case: "MODEL.QZM" matches
    // ".qzm".
    if (text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

} // namespace

int RunInfoCommand(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    std::string path;
    bool json = false;
    // Starts at 2, leaving argv[0] and argv[1], the command name, unread.
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if (path.empty() && !arg.empty() && (arg[0] != '-' || arg == "-")) {
            path = std::string(arg);
        } else {
            err << "velmora info: unexpected argument " << arg << "\nusage: velmora info FILE [--json]\n";
            return 2;
        }
    }
    if (path.empty()) {
        err << "usage: velmora info FILE [--json]\n";
        return 2;
    }

    const std::string head = FirstBytes(path, 4);
    // A file that starts with "xof " is never taken as a palette, whatever its extension.
    const bool palette = head != "xof " && (EndsWith(path, ".xmf") || FirstBytes(path, 6) == "QUARTZ");
    if (palette) {
        std::vector<MaterialRecord> materials;
        const PaletteResult result = LoadPalette(path, materials);
        // TextPalette does not stop the command, so that the note about text palettes can be
        // printed.
        if (!result.ok() && result.status != PaletteStatus::TextPalette) {
            err << path << ": " << OneLine(result.message.empty() ? "cannot read the palette" : result.message) << "\n";
            return 1;
        }
        PrintPalette(materials, result, path, json, out);
        return 0;
    }

    // Another program's model: what the import road makes of it.
    if (const ModelFileKind kind = KindOfModelFile(path); kind == ModelFileKind::Obj || kind == ModelFileKind::Libassimp) {
        XImportImage imported;
        std::vector<std::string> notes;
        const FileResult read = ReadModelImport(path, imported, notes);
        if (!read) {
            err << OneLine(read.message) << "\n";
            return 1;
        }
        ObjectFileImage image;
        image.mesh = FlattenScene(imported);
        PrintImport(image.mesh, notes, kind == ModelFileKind::Obj ? "Wavefront OBJ" : "read through libassimp", path,
                    json, out);
        return 0;
    }
    // Object files define their templates themselves; registering them first also reads files
    // whose definitions were left out.
    auto templates = std::make_shared<xfile::TemplateRegistry>(xfile::StandardTemplates());
    // Only .qzm files get the object templates.
    if (EndsWith(path, ".qzm")) {
        // Directly, not through RegisterObjectTemplates: no debug-output lines in the command's output.
        (void)templates->RegisterTemplates(kObjectTemplatesFirst);
        (void)templates->RegisterTemplates(kObjectTemplatesSecond);
    }
    xfile::Document doc;
    const xfile::Status status = xfile::ReadXFileFromPath(path, doc, templates);
    if (!status) {
        err << path << ": " << OneLine(status.Message()) << "\n";
        return 1;
    }
    // An object file is also read as a model, as the open command reads it.
    ObjectFileImage image;
    bool model = false;
    // The document was already read, but a .qzm that fails as a model still fails the command with
    // exit code 1.
    if (EndsWith(path, ".qzm")) {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // The whole file is read into memory again and parsed as the open command would parse it.
        const FileResult read = ParseObjectFile(bytes, image);
        if (!read) {
            err << path << ": " << OneLine(read.message) << "\n";
            return 1;
        }
        model = true;
    }
    PrintDocument(doc, path, json, out, model ? &image : nullptr);
    return 0;
}
