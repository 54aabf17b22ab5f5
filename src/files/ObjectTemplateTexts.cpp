/*
 * Holds the two template texts of the object file format and builds, once per process, a shared
 * read-only registry that has the standard templates with both texts on top. Each text opens with
 * its own "xof 0303txt 0032" header, so the registry takes each one as a complete text of its own.
 * The registry is filled before it is ever handed out, and callers see it only as const, so it
 * cannot change after the first call.
 */
#include "files/ObjectTemplates.h"

// The member texts are part of the file format; they stand here exactly as the format gives them.
const std::string_view kObjectTemplatesFirst =
    "xof 0303txt 0032"
    "\ttemplate Morphs { <BA5FE6A0-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD time;DWORD item;array DWORD items[item]; [...] }"
    "\ttemplate MorphArray { <BA5FE6A2-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD cItems;array Morphs morphList[cItems]; [...] }"
    "\ttemplate Group { <BA5FE6A3-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD item;array DWORD List[item]; [...] }"
    "\ttemplate GroupArray { <BA5FE6A4-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD cItems;array Group groupList[cItems]; [...] }"
    "\ttemplate UserId { <BA5FE6A5-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD nNameCount;array char name[nNameCount];DWORD nAddrCount;array char address[nAddrCount];"
    "DWORD nDateCount;array char date[nDateCount]; }"
    "\ttemplate QTZVector { <BA5FE6A7-F92D-11d6-896C-00A0CCA2416E> "
    "float x; float y;float z; }"
    "\ttemplate QTZNormals { <BA5FE6A6-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD nNormals;array QTZVector normals[nNormals]; [...] }"
    "\ttemplate Mouse { <BA5FE6A9-F92D-11d6-896C-00A0CCA2416E> "
    "WORD x;WORD y; }"
    "\ttemplate MouseArray { <BA5FE6AA-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD nCount;array Mouse positions[nCount]; }"
    "\ttemplate CameraPos { <BA5FE6AB-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD nCount;array QTZVector pos[nCount];array QTZVector rot[nCount];array float theta[nCount];"
    "array QTZVector orDir[nCount];array QTZVector orUp[nCount]; }"
    "\ttemplate MeshVertices { <82540CE1-FA37-11d6-896C-00A0CCA2416E> "
    "DWORD nVertices;array QTZVector vertices[nVertices]; [...] }"
    "\ttemplate MeshFace { <82540CE2-FA37-11d6-896C-00A0CCA2416E> "
    "DWORD nFaceVertexIndices;array DWORD faceVertexIndices[nFaceVertexIndices]; }"
    "\ttemplate MeshFaces { <82540CE3-FA37-11d6-896C-00A0CCA2416E> "
    "DWORD nFaces;array MeshFace faces[nFaces]; }"
    "\ttemplate V2 { <2B929801-FAF4-11d6-896C-00A0CCA2416E> "
    "float u;float v; }"
    "\ttemplate TCoord { <2B929802-FAF4-11d6-896C-00A0CCA2416E> "
    "DWORD C;array V2 t[C]; }";

// The second text repeats the header of the first because it is registered separately, and it may
// be registered into a registry of its own.
const std::string_view kObjectTemplatesSecond =
    "xof 0303txt 0032"
    "\ttemplate FaceData { <82540CE4-FA37-11d6-896C-00A0CCA2416E> "
    "DWORD vertexId; }"
    "\ttemplate Spacer { <BA5FE6A8-F92D-11d6-896C-00A0CCA2416E> "
    "DWORD i; }"
    "\ttemplate MyMaterialList { <52DC77A1-FB3F-11d6-896C-00A0CCA2416E> "
    "DWORD nNumMaterials;DWORD nMaterialsPerFace;array DWORD nMaterialList[nMaterialsPerFace]; }"
    "\ttemplate MyMaterial { <52DC77A2-FB3F-11d6-896C-00A0CCA2416E> "
    "DWORD r;DWORD g;DWORD b;DWORD a;float power;float sRed;float sGreen;float sBlue;float eRed;"
    "float eGreen;float eBlue;float aRed;float aGreen;float aBlue;DWORD fNameCnt;STRING fileName;"
    "DWORD nNameCnt;STRING matName; }"
    "\ttemplate INTARRAY { <7A9DB6E3-FB9A-11d6-896C-00A0CCA2416E> "
    "DWORD dwEmptyEnd;DWORD intCount;array DWORD value[intCount]; }"
    "\ttemplate Point2 { <D8FA6701-FB9B-11d6-896C-00A0CCA2416E> "
    "DWORD x;DWORD y; }"
    "\ttemplate POINTARRAY { <7A9DB6E4-FB9A-11d6-896C-00A0CCA2416E> "
    "DWORD dwEmptyEnd;DWORD intCount;array Point2 value[intCount]; }"
    "\ttemplate CamGridStats { <7A9DB6E2-FB9A-11d6-896C-00A0CCA2416E> "
    "float m_CamPosX;float m_CamPosY;float m_CamPosZ;float m_CamRotX;float m_CamRotY;float m_CamRotZ;"
    "float m_CamOrUpX;float m_CamOrUpY;float m_CamOrUpZ;float m_CamOrDirX;float m_CamOrDirY;"
    "float m_CamOrDirZ;float m_GridPosX;float m_GridPosY;float m_GridPosZ;float m_GridRotX;"
    "float m_GridRotY;float m_GridRotZ;float m_CamTheta;float m_GridTheta; }"
    "\ttemplate PTGROUPS { <7A9DB6E1-FB9A-11d6-896C-00A0CCA2416E> "
    "DWORD m_iPtGroupCount; }";

// The function-local static is initialised on the first call only, and C++ makes that safe when
// calls race. Every later call returns the same registry and only adds to its share count.
std::shared_ptr<const xfile::TemplateRegistry> ObjectFileTemplates()
{
    // The lambda runs once, so the standard templates and both texts go in before any caller can
    // see the registry.
    static const std::shared_ptr<const xfile::TemplateRegistry> registry = [] {
        // Built from StandardTemplates(), so one registry serves files that use the standard
        // templates as well as the object templates.
        auto own = std::make_shared<xfile::TemplateRegistry>(xfile::StandardTemplates());
        // The texts are constants of the program: they always register.
        (void)own->RegisterTemplates(kObjectTemplatesFirst);
        (void)own->RegisterTemplates(kObjectTemplatesSecond);
        // The mutable shared_ptr converts to a pointer to const on return, which keeps every
        // caller from registering more.
        return own;
    }();
    return registry;
}
