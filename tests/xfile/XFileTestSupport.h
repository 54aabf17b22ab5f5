#pragma once

#include "platform/xfile/Document.h"
#include "platform/xfile/MeshData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xfiletest {

// The sample DirectX files of assimp-testmodels.
std::string SampleDirectory();
// Every file of the sample directory that begins with the DirectX magic "xof ".
std::vector<std::string> SampleFiles();
// Samples that are broken on purpose.
bool IsInvalidSample(const std::string& path);

std::string ReadBytes(const std::string& path);

// Object by object: template, name, GUID, every value (NaN equal to NaN), children, references.
// Reals must be equal, or within the relative tolerance when one is given.
::testing::AssertionResult SameDocuments(const xfile::Document& expected, const xfile::Document& actual,
    double tolerance = 0);

// Every Mesh of the document, in the order libassimp builds its meshes: frames depth first, each
// frame's own meshes before its child frames, top-level meshes last.
std::vector<xfile::MeshData> MeshesInAssimpOrder(const xfile::Document& doc);

#ifdef VELMORA_HAVE_ASSIMP
// Compares each mesh with the meshes libassimp reads from the same bytes: libassimp splits a mesh
// by material and gives every face its own vertices, so the comparison is of face counts, the
// vertex counts of the faces, and the set of positions the faces use (libassimp mirrors z).
::testing::AssertionResult MatchesAssimp(const std::vector<xfile::MeshData>& meshes, const std::string& bytes);
#endif

} // namespace xfiletest
