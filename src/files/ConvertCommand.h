// "velmora convert [--binary] IN OUT": converts an object file (.qzm), a DirectX file (.x) or any
// model the import road reads (files/ModelImport.h: OBJ, glTF, STL, PLY, ...) without a display. OUT's suffix picks the kind: .qzm, .x (text; binary with --binary), or
// .obj, .stl, .ply, .gltf, .glb through libassimp's exporter. From a .x every mesh is carried
// with its frames' transforms applied. Nothing half written is ever left at OUT.
#pragma once

#include "files/FileResult.h"
#include "files/ObjectFileImage.h"
#include "model/MeshImage.h"

#include <iosfwd>
#include <string>

// argv as the program received it: argv[1] is "convert". Returns 0 on success, 1 when a file
// could not be read or written (one line on err saying why), 2 for a wrong command line.
int RunConvertCommand(int argc, char** argv, std::ostream& err);

// Reads a file the way convert does (also for `velmora thumbnail`): an object file whole, a .x
// file's meshes merged into image.mesh with their frames' transforms applied. A failure's message
// names the file.
FileResult ReadModelFile(const std::string& path, ObjectFileImage& image);

// Writes `mesh` to `out` through libassimp's exporter in the kind `suffix` names (".obj", ".stl",
// ".ply", ".gltf" or ".glb", whatever OUT's own suffix is). Nothing half written is left at OUT.
FileResult ExportWithLibassimp(const MeshImage& mesh, const std::string& out, const std::string& suffix);
