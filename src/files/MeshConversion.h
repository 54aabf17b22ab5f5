// Between the plain mesh image of the files layer and the retained-mode mesh builder.
#pragma once

#include "model/MeshImage.h"
#include "files/OpenProgress.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rm {
class MeshBuilder;
class Texture;
}

// Loads a texture by the name a material gives; nullptr when it cannot be loaded.
using TextureLoader = std::function<std::shared_ptr<rm::Texture>(const std::string& name)>;

// A new mesh builder with the image's vertices, normals (one per vertex, vertex index = normal
// index), texture coordinates and faces; each face with a material gets a material of power 10
// set from the record, the record's colour bytes as its colour and, when `loadTexture` finds it,
// the texture. Faces of fewer than three vertices are not in images, so face k is face k.
// A mesh whose faces have no material keeps them packed (no object per face). With a `stage`,
// the build reports its progress there and gives nullptr when the open is to stop.
std::shared_ptr<rm::MeshBuilder> BuildMesh(const MeshImage& image, const TextureLoader& loadTexture = {},
                                           OpenStage* stage = nullptr);

// The final mesh as an image: vertices, the first n normals when the mesh has n, texture
// coordinates, faces by vertex index. Materials are not taken (the model's table holds them).
MeshImage SnapshotMesh(const rm::MeshBuilder& mesh);

// As SnapshotMesh, with each distinct look of the faces (colour, material, texture, and the
// name faceNames gives face k, when it gives one) as a material record: what a DirectX export
// writes.
MeshImage SnapshotMeshWithLooks(const rm::MeshBuilder& mesh, const std::vector<std::string>& faceNames = {});
