// Wavefront OBJ (+ .mtl) as plain data: our own reader, because the file's v lines are the points
// (a cube of 8 v lines is 8 points whatever its normals and texture coordinates), which readers
// that split vertices at seams lose. Plain C++, no Qt: it is fuzzed.
#pragma once

#include "files/FileResult.h"
#include "model/MeshImage.h"
#include "files/OpenProgress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Gives the bytes of the material library `name` (as the mtllib line writes it) to `read`, or a
// failure when there is no such file (the OBJ is read without its materials then).
using ObjLibraryReader =
    std::function<FileResult(const std::string& name, const std::function<FileResult(std::string_view)>& read)>;

// Reads a whole OBJ file into `mesh`: points are the v lines in file order; faces keep their
// corner counts (faces of fewer than three corners are left out); each face has the material its
// usemtl names (kNoMaterial before any, or for a name no library defines); materials are every
// material of the libraries read, in order. Normals: one per point when every corner of the point
// names the same one, else per corner (`cornerNormals`); computed when the file gives none.
// Texture coordinates are one pair per point, the point's first corner's: a MeshImage keeps no
// texture coordinates per corner, and the points must stay the file's. `notes` gets one line for
// each kind of thing that could not be kept as it stood.
// A fault ends the read with a failure "FILE line N: cause" (`fileName` as given), `mesh` empty.
// With a `progress` report, says how far it came (as the parsing stage of an open: bytes read of
// the file's bytes) and stops (Cancelled) when told to.
FileResult ParseObj(std::string_view bytes, const std::string& fileName, const ObjLibraryReader& libraries,
                    MeshImage& mesh, std::vector<std::string>& notes, const OpenProgressReport& progress = {});

// Reads the OBJ file at `path` as ParseObj reads its bytes, a piece at a time: a large file passes
// through a few megabytes of memory. A file of a few pieces and more is read in two halves at once
// (the later on a thread of its own), with the same result. Progress is told by the bytes read. A
// file that cannot be read, or is shortened while it is read, fails with a message that names it. `chunk`: the bytes
// read at a time, 0 for the usual (tests use small ones).
FileResult StreamObj(const std::string& path, const ObjLibraryReader& libraries, MeshImage& mesh,
                     std::vector<std::string>& notes, const OpenProgressReport& progress = {},
                     std::size_t chunk = 0);

// Reads the materials of an .mtl file (newmtl, Kd, Ka, Ks, Ns, Ke, d/Tr, map_Kd) and appends them
// to `materials`; a material without Kd is light grey (0.8), as the common exporters assume.
FileResult ParseMtl(std::string_view bytes, const std::string& fileName, std::vector<MaterialRecord>& materials);

// What a file gives per face corner, apart from its points: normals and texture coordinates,
// each an index per corner (in face order, as `mesh.faces` lists them) into its own list, or
// kNoCornerValue. An empty index list means the file gives none.
inline constexpr std::uint32_t kNoCornerValue = 0xFFFFFFFFu;
struct CornerValues {
    std::vector<Vector> normals;
    std::vector<std::uint32_t> cornerNormals;
    std::vector<std::array<float, 2>> textureCoords;
    std::vector<std::uint32_t> cornerTextureCoords;
};
// Puts them into `mesh`, whose points and faces are in place (see ParseObj for the rules).
// Returns how many points were given different texture coordinates at different corners (each
// keeps its first).
std::size_t PutCornerValues(MeshImage& mesh, const CornerValues& values);
