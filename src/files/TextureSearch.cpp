/*
 * Builds the ordered list of paths to try for a texture name, and a loader that tries them in
 * turn. The loader keeps one result per name and notes each name that found nothing in a list
 * shared by the whole process. TakeMissingTextures empties that list, and the caller shows the
 * names.
 */
#include "files/TextureSearch.h"

#include "platform/ui/ProgramSettings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Noted on the user-interface thread, where files are opened.
std::vector<std::string>& MissingNames()
{
    // One list for the whole process, shared by every loader. It has no lock, so it relies on
    // being used on a single thread.
    static std::vector<std::string> names;
    return names;
}

// A name that starts with a drive letter and a colon, or with either kind of slash, counts as
// absolute. For example "C:\\art\\x.tga" and "\\x.tga" are both absolute, so they are never joined
// to a folder as a relative path.
bool IsAbsoluteName(const std::string& name)
{
    const bool drive = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
    return drive || (!name.empty() && (name[0] == '/' || name[0] == '\\'));
}

std::string WithSlashes(std::string name)
{
    // Backslashes become forward slashes so that fs::path splits Windows names on every system:
    // ".\\test.png" becomes "./test.png".
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string LastPart(const std::string& name)
{
    // Splits at the last separator of either kind, so "C:\\art\\bottom.tga" gives "bottom.tga". A
    // name that ends in a separator gives an empty string.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void Add(std::vector<std::string>& out, const std::string& path)
{
    // Empty paths are dropped, and a repeated path keeps its first place, which keeps the order of
    // the candidates.
    if (!path.empty() && std::find(out.begin(), out.end(), path) == out.end())
        out.push_back(path);
}

void AddInFolder(std::vector<std::string>& out, const std::string& name, const std::string& folder)
{
    // An empty folder means there is no such folder, for example when the samples path setting is
    // not set.
    if (folder.empty())
        return;
    const std::string last = LastPart(name);
    if (!IsAbsoluteName(name))
        Add(out, (fs::path(folder) / WithSlashes(name)).lexically_normal().string());
    if (last.empty())
        return;
    // For a plain name this is the same path as the relative one above, and Add drops it as a
    // repeat.
    Add(out, (fs::path(folder) / last).string());
    std::error_code error;
    // If the existence check itself fails, the error reads as false, and the folder scan below is
    // tried instead.
    if (fs::exists(fs::path(folder) / last, error))
        return;
    // Windows names ignore capitals: "Bottom.TGA" is bottom.tga.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (SameIgnoringCase(it->path().filename().string(), last)) {
            Add(out, it->path().string());
            // Only the first match is kept, so when several files differ only in capitals,
            // directory order picks one.
            break;
        }
    }
}

} // namespace

std::vector<std::string> TextureCandidates(const std::string& name, const std::string& folder, const std::string& samples)
{
    std::vector<std::string> out;
    if (name.empty())
        return out;
    // The name exactly as given comes first, so a path that already works is loaded directly.
    Add(out, name);
    AddInFolder(out, name, folder);
    AddInFolder(out, name, samples);
    return out;
}

std::string SamplesMediaFolder()
{
    // Read once per FindingTextureLoader call, because the loader captures the result.
    const QString root = ui::ProgramSettings()->value(QStringLiteral("DirectX/DXSDK Samples Path")).toString();
    if (root.isEmpty())
        return {};
    return (fs::path(root.toStdString()) / "D3DRM" / "Media").string();
}

TextureLoader FindingTextureLoader(const std::string& folder, TextureLoader load)
{
    // The cache is shared by every copy of the returned loader and lives as long as any copy does.
    auto loaded = std::make_shared<std::map<std::string, std::shared_ptr<rm::Texture>>>();
    const std::string samples = SamplesMediaFolder();
    return [folder, samples, load = std::move(load), loaded](const std::string& name) -> std::shared_ptr<rm::Texture> {
        // "none" is the material editor's word for no texture.
        if (name.empty() || name == "none")
            return nullptr;
        // A cached miss returns nullptr at once. After TakeMissingTextures that name is not noted
        // again by this loader.
        if (const auto found = loaded->find(name); found != loaded->end())
            return found->second;
        std::shared_ptr<rm::Texture> texture;
        for (const std::string& path : TextureCandidates(name, folder, samples)) {
            if ((texture = load(path)))
                break;
        }
        (*loaded)[name] = texture;
        std::vector<std::string>& missing = MissingNames();
        if (!texture && std::find(missing.begin(), missing.end(), name) == missing.end())
            missing.push_back(name);
        return texture;
    };
}

std::vector<std::string> TakeMissingTextures()
{
    // Hands back the noted names and leaves the list empty for the next open.
    return std::exchange(MissingNames(), {});
}
