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

// Reads the whole file into `image`; nothing else is touched. On failure `image` is empty. With
// a `progress` report, says how far it came and stops (Cancelled) when it is told to.
FileResult ReadXImport(const std::string& path, XImportImage& image, const OpenProgressReport& progress = {});

// Hangs the image into the scene: each frame becomes a frame (its file transform as a position
// and an orientation: the scene's coordinates are the file's), each mesh a mesh builder visual
// of its frame, top-level ones of `parent`. What a frame cannot hold of its transform (scale,
// shear, mirror) is applied to its meshes, so every vertex stands where the file puts it.
// Textures are looked for as TextureSearch.h says. Returns the meshes in image order; with a
// `stage` that stops it, what was hung so far stays and the list is empty.
std::vector<std::shared_ptr<rm::MeshBuilder>> AddImportToScene(const XImportImage& image,
                                                               const std::shared_ptr<rm::Frame>& parent,
                                                               const TextureLoader& loadTexture = {},
                                                               OpenStage* stage = nullptr);

// Texture loading by file name through the retained-mode layer.
std::shared_ptr<rm::Texture> LoadTextureFile(const std::string& name);

// Writes `mesh` as a DirectX file with one top-level Mesh (its name kept) with normals, texture
// coordinates and its material list. Written whole or not at all, like the object file.
FileResult ExportXFile(const std::string& path, const MeshImage& mesh, bool binary);
// The bytes ExportXFile writes.
FileResult EncodeXFile(const MeshImage& mesh, bool binary, std::string& bytes);
// The kept scenes alone as a DirectX file (frames and meshes), as ExportFinalMesh writes them.
FileResult EncodeKeptScenes(const KeptScenes& kept, bool binary, std::string& bytes);

// What a DirectX export of the final mesh writes besides it.
struct ExportExtras {
    // The material name of each face of the final mesh (face k's at k), written as the name of
    // the material its look becomes; may be shorter or empty.
    std::vector<std::string> faceMaterialNames;
    // The meshes kept beside the model (an opened file's frames, Set To Frame). When there are
    // any, the final mesh goes into a top-level Frame "Model" (or, when it has no points, is
    // left out), each kept frame is written as a Frame with its transform and its meshes, and
    // the kept meshes at top level go into a Frame "Kept".
    KeptScenes kept;
};

// The name of each face's material in the model's table (face k's at k, "" for a face without a
// named one): what ExportExtras::faceMaterialNames takes.
std::vector<std::string> FaceMaterialNames(const std::vector<MaterialRecord>& materials,
                                           const CQTZULONGARRAY& faceMaterials, std::size_t faces);

// The final mesh's export: named "FinalMesh" (the mesh keeps the name), its faces' looks as its
// materials, then the kept meshes in their frames. Object and material names are written as
// letters, digits and "_", each once. "test failed" goes to the debug output on failure.
FileResult ExportFinalMesh(const std::string& path, rm::MeshBuilder& finalMesh, bool binary,
                           const ExportExtras& extras = {});
