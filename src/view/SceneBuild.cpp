// The scene of a render host: frames for the other parts to fill, the camera with its light and
// marker, the grid that travels in front of the camera, two small reference cubes and the empty
// final mesh that becomes the user's model.
#include "view/BuiltinMeshes.h"
#include "view/SceneView.h"

#include "platform/ui/Modal.h"

namespace {

bool Fail(const char* text)
{
    ui::MessageBox(nullptr, QString::fromLatin1(text), QStringLiteral(" error "), ui::MB_OK);
    return false;
}

constexpr const char* kSceneColorFailed = " scene color failed ";

} // namespace

bool CSceneView::BuildScene(const std::shared_ptr<rm::Frame>& sceneRoot, const std::shared_ptr<rm::RM>& rm)
{
    if (!sceneRoot || !rm)
        return Fail(" scene group creation failed ");
    m_objectCounter = 0;

    m_sceneGroup = rm->CreateFrame(sceneRoot);
    if (!m_sceneGroup)
        return Fail(" scene group creation failed ");
    m_markerFrame = rm->CreateFrame(sceneRoot);
    if (!m_markerFrame)
        return Fail(" temp mesh frame creation failed ");
    if (rm::Failed(sceneRoot->SetSceneBackground(0xFFFFFF)))
        return Fail(kSceneColorFailed);
    m_cubeHolder = rm->CreateFrame(sceneRoot);
    if (!m_cubeHolder)
        return Fail(kSceneColorFailed);
    if (rm::Failed(m_cubeHolder->SetPosition(sceneRoot, 0, 0, 0)))
        return Fail(kSceneColorFailed);

    m_scratchBuilder = rm->CreateMeshBuilder();
    if (!m_scratchBuilder)
        return false;
    m_scratchBuilder->SetName("builder");

    m_cubeFrame = rm->CreateFrame(sceneRoot);
    if (!m_cubeFrame)
        return Fail(kSceneColorFailed);
    m_cubeBuilder = rm->CreateMeshBuilder();
    if (!m_cubeBuilder)
        return Fail(" cube mesh failed ");
    if (!MakeCube(m_cubeBuilder.get()))
        return Fail(kSceneColorFailed);
    m_cubeBuilder->SetName("cube1_builder");
    // rm result ignored: valid objects made just above; the build checks the calls that can fail
    (void)m_cubeBuilder->SetColor(0xFFFF0000);

    m_cubeMesh = m_cubeBuilder->CreateMesh();
    if (!m_cubeMesh)
        return Fail(kSceneColorFailed);
    if (rm::Failed(m_cubeFrame->AddVisual(m_cubeMesh)))
        return Fail(kSceneColorFailed);
    // rm result ignored: valid objects made just above; the build checks the calls that can fail
    (void)m_cubeFrame->SetPosition(sceneRoot, 0, 0, 0);

    m_scratchMaterial = rm->CreateMaterial(10.0f);
    if (!m_scratchMaterial)
        return Fail(kSceneColorFailed);
    if (rm::Failed(m_cubeBuilder->SetMaterial(m_scratchMaterial)))
        return Fail(kSceneColorFailed);
    m_scratchMaterial.reset();
    if (rm::Failed(m_cubeHolder->AddVisual(m_cubeBuilder)))
        return Fail(kSceneColorFailed);

    m_finalMesh = rm->CreateMeshBuilder();
    if (!m_finalMesh)
        return Fail(" drawing object mesh failed ");
    if (rm::Failed(sceneRoot->AddVisual(m_finalMesh)))
        return Fail(" drawing mesh add failed ");
    m_finalMesh->SetName("finalMesh");

    // From here on the cube-frame member is "frame1"; the unnamed cube frame stays in the scene.
    m_cubeBuilderCopy = m_cubeBuilder;
    m_cubeBuilder->SetName("cube");
    m_cubeFrame = m_cubeHolder;
    m_cubeHolder->SetName("frame1");
    // rm result ignored: valid objects made just above; the build checks the calls that can fail
    (void)m_cubeHolder->SetPosition(nullptr, -3, -3, 3);

    m_camera = rm->CreateFrame(sceneRoot);
    if (!m_camera)
        return Fail(kSceneColorFailed);
    m_camera->SetName("m_camera");
    m_cameraMarkerFrame = rm->CreateFrame(m_camera);
    if (!m_cameraMarkerFrame)
        return Fail(kSceneColorFailed);
    m_light = rm->CreateLightRGB(rm::LightType::Directional, 1.0f, 1.0f, 1.0f);
    if (!m_light)
        return false;
    m_light->SetName("light1");
    if (rm::Failed(m_cameraMarkerFrame->SetPosition(m_camera, 0, 0, -1)))
        return Fail(kSceneColorFailed);
    if (rm::Failed(m_cameraMarkerFrame->SetOrientation(sceneRoot, -1, -1, 1, 0, 1, 0)))
        return Fail(kSceneColorFailed);

    m_scratchBuilder = rm->CreateMeshBuilder();
    if (!m_scratchBuilder)
        return Fail(kSceneColorFailed);
    m_scratchBuilder = MakeCameraMarker();
    if (!m_scratchBuilder)
        return Fail(kSceneColorFailed);
    m_scratchBuilder->SetName("cammesh");
    if (rm::Failed(m_scratchBuilder->SetQuality(rm::RENDER_UNLITFLAT)))
        return Fail(kSceneColorFailed);
    if (rm::Failed(m_cameraMarkerFrame->AddVisual(m_scratchBuilder)))
        return Fail(kSceneColorFailed);
    m_scratchBuilder.reset();

    // rm result ignored: valid objects made just above; the build checks the calls that can fail
    (void)m_camera->AddLight(m_light);

    m_gridBuilder = MakeGrid();
    m_gridFrame = rm->CreateFrame(m_camera);
    if (m_gridBuilder && m_gridFrame) {
        // rm result ignored: valid objects made just above; the build checks the calls that can fail
        (void)m_gridFrame->AddVisual(m_gridBuilder);
        (void)m_gridBuilder->SetQuality(rm::RENDER_WIREFRAME);
        m_gridBuilder->SetName("grid");
        m_gridFrame->SetName("GridFrame");
        // rm result ignored: valid objects made just above; the build checks the calls that can fail
        (void)m_gridFrame->SetPosition(nullptr, 0, 0, 81);
    }

    m_sceneBuilt = true;
    if (rm::Failed(m_camera->SetPosition(sceneRoot, 0, 0, -81)))
        return Fail(kSceneColorFailed);
    return true;
}
