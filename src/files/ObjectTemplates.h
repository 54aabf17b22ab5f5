// The object file's (.qzm) own templates: two template texts, registered before any object file
// is written or read.
#pragma once

#include "platform/xfile/Status.h"
#include "platform/xfile/TemplateRegistry.h"

#include <memory>
#include <string_view>

// Morphs, MorphArray, Group, GroupArray, UserId, QTZVector, QTZNormals, Mouse, MouseArray,
// CameraPos, MeshVertices, MeshFace, MeshFaces, V2, TCoord.
extern const std::string_view kObjectTemplatesFirst;
// FaceData, Spacer, MyMaterialList, MyMaterial, INTARRAY, Point2, POINTARRAY, CamGridStats, PTGROUPS.
extern const std::string_view kObjectTemplatesSecond;

// Registers the first text, then the second. Reports "Register templates test passed." to the
// debug output when both were registered and "Register templates test failed." when the second
// failed; when the first fails it stops there and only the result says so.
xfile::Status RegisterObjectTemplates(xfile::TemplateRegistry& registry);

// The standard templates with both texts registered on top: what object files are read and
// written with. No debug output; plain C++.
std::shared_ptr<const xfile::TemplateRegistry> ObjectFileTemplates();
