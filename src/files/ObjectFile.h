// The object file (.qzm) for the file commands: save the model, load a file into an image, and
// put a loaded image into the model. Each step reports to the debug output of the modal seam.
#pragma once

#include "files/FileResult.h"
#include "files/ObjectFileImage.h"
#include "files/ObjectFileModel.h"
#include "files/OpenProgress.h"

#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rm {
class MeshBuilder;
}

// Writes the final mesh, the material table, the per-face material list and the group store to
// `path` (UTF-8). The file is written beside `path` and replaces it only when complete: after
// any failure the old file is untouched, the failed step's "test failed" line is in the debug
// output and the result names the cause.
FileResult SaveObjectFile(const std::string& path, const rm::MeshBuilder& finalMesh,
                          const std::vector<MaterialRecord>& materials, const CQTZULONGARRAY& faceMaterials,
                          const CQTZGROUPSTORE& groups);

// The object file image of the model: the final mesh, the material table, the per-face material
// list and the groups, copied (what a save writes).
ObjectFileImage ImageOfModel(const rm::MeshBuilder& finalMesh, const std::vector<MaterialRecord>& materials,
                             const CQTZULONGARRAY& faceMaterials, const CQTZGROUPSTORE& groups);

// The model's mesh (as ImageOfModel takes it) and the kept scenes where their frames put them, as
// one mesh: what the exports of kinds without frames (OBJ, STL, PLY, glTF, GLB) write.
MeshImage FlatImageOfModel(const rm::MeshBuilder& finalMesh, const std::vector<MaterialRecord>& materials,
                           const CQTZULONGARRAY& faceMaterials, const KeptScenes& kept);

// Reads the whole file into `image`; the model is not touched. On failure `image` is empty.
// Writes "Save File test passed." or "Save File failed." to the debug output.
// With a `progress` report, says how far it came and stops (Cancelled) when it is told to.
FileResult LoadObjectFile(const std::string& path, ObjectFileImage& image, const OpenProgressReport& progress = {});

// The post-load step: replaces the point store, group store, material table and per-face list
// with the image's and returns the new final mesh (textures loaded by their file names). On
// failure (memory) nothing is replaced and no mesh is returned.
// The final mesh of an image, textures looked for beside the file; nullptr when `stage` stops it.
[[nodiscard]] std::shared_ptr<rm::MeshBuilder> BuildModelMesh(const ObjectFileImage& image, OpenStage* stage = nullptr);
[[nodiscard]] std::shared_ptr<rm::MeshBuilder> PutObjectFileIntoModel(const ObjectFileImage& image,
                                                                     ObjectFileStores stores, FileResult* result = nullptr);

// Reads a whole file into memory; the error names the file.
FileResult ReadWholeFile(const std::string& path, std::string& bytes);
// Calls read(bytes) with a file's bytes and returns what it returns. A file of known size is
// mapped, not copied (a model's file can be hundreds of MB); the bytes last only for the call.
// A file shortened by another program while it is read gives an error naming it.
FileResult ReadFileBytes(const std::string& path, const std::function<FileResult(std::string_view)>& read);
