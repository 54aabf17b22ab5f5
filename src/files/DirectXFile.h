// DirectX (.x) files for the file commands: import into the scene and the model, and export of
// the final mesh in the text or binary encoding.
#pragma once

#include "files/FileResult.h"
#include "files/MeshConversion.h"
#include "files/ObjectFileModel.h"
#include "files/XImport.h"

#include <memory>
#include <string>
#include <vector>

namespace rm {
class Frame;
class MeshBuilder;
}

// Reads the whole file into `image`; nothing else is touched. On failure `image` is empty.
FileResult ReadXImport(const std::string& path, XImportImage& image);

// Hangs the image into the scene: each frame becomes a frame (its file transform with the
// elements (1,3), (2,3), (3,1), (3,2) and (4,3) negated, as a position and an orientation),
// each mesh a mesh builder visual of its frame, top-level ones of `parent`. Returns the meshes
// in image order.
std::vector<std::shared_ptr<rm::MeshBuilder>> AddImportToScene(const XImportImage& image,
                                                               const std::shared_ptr<rm::Frame>& parent,
                                                               const TextureLoader& loadTexture = {});

// Texture loading by file name through the retained-mode layer.
std::shared_ptr<rm::Texture> LoadTextureFile(const std::string& name);

// Writes `mesh` as a DirectX file with one top-level Mesh (its name kept) with normals, texture
// coordinates and its material list. Written whole or not at all, like the object file.
FileResult ExportXFile(const std::string& path, const MeshImage& mesh, bool binary);
// The bytes ExportXFile writes.
FileResult EncodeXFile(const MeshImage& mesh, bool binary, std::string& bytes);

// The final mesh's export: named "FinalMesh" (the mesh keeps the name), its faces' looks as its
// materials. "test failed" goes to the debug output on failure.
FileResult ExportFinalMesh(const std::string& path, rm::MeshBuilder& finalMesh, bool binary);
