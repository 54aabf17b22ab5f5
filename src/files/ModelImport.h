// The one import road for the models of other programs: OBJ through our own reader, glTF/GLB,
// STL, PLY, Collada, 3DS, FBX and the rest libassimp reads well through libassimp. Whatever the
// kind, the file becomes one frameless mesh (meshes merged, node transforms applied) in an
// `XImportImage`, the image a frameless .x file gives, so the model is filled the way it is filled
// from a .x file.
#pragma once

#include "files/FileResult.h"
#include "files/OpenProgress.h"
#include "files/XImport.h"

#include <string>
#include <vector>

// How a file is opened, by its suffix (capitals ignored).
enum class ModelFileKind {
    ObjectFile, // .qzm, and any suffix not below
    DirectX,    // .x
    Obj,        // .obj, our own reader
    Libassimp,  // the suffixes of ImportSuffixes() but .obj
};
ModelFileKind KindOfModelFile(const std::string& path);

// The suffixes the import road opens (".obj", ".gltf", ...), OBJ first.
const std::vector<std::string>& ImportSuffixes();

// Reads an OBJ or a libassimp file into `image` (one mesh, no frames; `sourceFolder` the file's
// folder); nothing else is touched. On failure `image` is empty and the message names the file
// and, where the file is at fault, the line or the reason. `notes` gets a line for each kind of
// thing that could not be kept as it stood. With a `progress` report, says how far it came and
// stops (Cancelled) when told to.
FileResult ReadModelImport(const std::string& path, XImportImage& image, std::vector<std::string>& notes,
                           const OpenProgressReport& progress = {});

// The parts of the road, for the tests and the benchmarks.
FileResult ReadObjFile(const std::string& path, MeshImage& mesh, std::vector<std::string>& notes,
                       const OpenProgressReport& progress = {});
FileResult ReadWithLibassimp(const std::string& path, MeshImage& mesh, std::vector<std::string>& notes);
