// DirectX (.x) import: the file's frames and meshes as plain data (the import image), read whole
// before anything reaches the scene or the model. Plain C++, no Qt, so the reader can be fuzzed.
#pragma once

#include "files/FileResult.h"
#include "model/MeshImage.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xfile {
class Document;
}

// A DirectX file's frames and meshes.
using XImportImage = SceneImage;

// Reads a whole .x file (text, binary or compressed). All or nothing.
FileResult ParseXImport(std::string_view bytes, XImportImage& image);
// The same, from a document already read. Its meshes' arrays are taken out of it, not copied
// (xfile::TakeMesh): the document cannot be written afterwards.
FileResult ImportOfDocument(xfile::Document& doc, XImportImage& image);

