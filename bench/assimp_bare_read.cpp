// libassimp's bare read of a file: no post-processing steps, nothing drawn. The reference that
// bench/open_vs_assimp.py times the open to the first frame against.
//
//     bench_assimp_bare_read FILE
//
// Prints the meshes, vertices and faces read; exits non-zero when the file cannot be read.
#include <cstdio>

#if __has_include(<assimp/Importer.hpp>)
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[1], 0);
    if (!scene) {
        std::fprintf(stderr, "%s\n", importer.GetErrorString());
        return 1;
    }
    unsigned long vertices = 0, faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        vertices += scene->mMeshes[m]->mNumVertices;
        faces += scene->mMeshes[m]->mNumFaces;
    }
    std::printf("%u meshes, %lu vertices, %lu faces\n", scene->mNumMeshes, vertices, faces);
    return 0;
}
#else
int main()
{
    std::fprintf(stderr, "built without libassimp\n");
    return 2;
}
#endif
