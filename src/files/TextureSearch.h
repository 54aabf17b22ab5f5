// Finding the textures a .x or object file names, where users expect them: the name as given,
// then beside the file that names it, then in the samples folder. Names as Windows exporters
// write them are paths: ".\\test.png" is test.png beside the file, "C:\\art\\bottom.tga" is
// bottom.tga beside it when C:\art does not exist here.
#pragma once

#include "files/MeshConversion.h"

#include <string>
#include <vector>

// The paths to try for `name`, in order, without repeats: the name as given; in `folder` the
// name as a relative path (backslashes as separators), then its last part; the same in
// `samples`. A last part that exists in a folder under other capitals is found too.
std::vector<std::string> TextureCandidates(const std::string& name, const std::string& folder,
                                           const std::string& samples);

// The samples folder: the setting "DirectX/DXSDK Samples Path" (QSettings of the program)
// followed by "D3DRM/Media", or empty when it is not set.
std::string SamplesMediaFolder();

// A loader that tries the candidates for each name with `load`, loads each name once (faces
// share the texture) and notes every name none of whose candidates loads.
TextureLoader FindingTextureLoader(const std::string& folder, TextureLoader load);

// The names noted since the last call, each once, in the order they were first missed.
std::vector<std::string> TakeMissingTextures();
