// The file commands of the command menu ("_New", "&Open ...", "&Save ...", "Set To Frame") and
// the file named on the command line. The edit controller changes the model; here are the
// dialogs and the messages.
#include "app/VelmoraDlg.h"

#include "app/OpenProgressWindow.h"
#include "files/ConvertCommand.h"
#include "files/DirectXFile.h"
#include "files/ObjectFile.h"
#include "files/TextureSearch.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/GroupCtrl.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/Modal.h"
#include "view/SceneView.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <utility>

namespace {

const QString kOpenFilters = QStringLiteral("Quartz Object Files (*.qzm);;DirectX Files (*.x)");
// The four object and DirectX kinds, then the kinds `velmora convert` exports through libassimp.
const QString kSaveFilters = QStringLiteral("Text Quartz Object Files (*.qzm);;Binary Quartz Object Files (*.qzm);;"
                                            "TEXT DirectX Files (*.x);;Binary DirectX Files (*.x);;"
                                            "Wavefront OBJ Files (*.obj);;STL Files (*.stl);;PLY Files (*.ply);;"
                                            "glTF Files (*.gltf);;glTF Binary Files (*.glb)");
const QStringList kSaveSuffixes = { QStringLiteral("qzm"), QStringLiteral("qzm"), QStringLiteral("x"),
    QStringLiteral("x"), QStringLiteral("obj"), QStringLiteral("stl"), QStringLiteral("ply"), QStringLiteral("gltf"),
    QStringLiteral("glb") };
constexpr int kOpenDirectX = 2;
constexpr int kSaveTextDirectX = 3;
constexpr int kSaveBinaryDirectX = 4;
constexpr int kFirstExportKind = 5;

bool IsObjectFileFilter(int filter)
{
    return filter < kSaveTextDirectX;
}
// The scene is built when the frame loop starts; the start-up file waits for it.
constexpr int kStartupRetryMs = 20;

QString SuffixForSaveFilter(int filter)
{
    return filter >= 1 && filter <= kSaveSuffixes.size() ? kSaveSuffixes[filter - 1] : QStringLiteral("qzm");
}

void TellFailure(QWidget* owner, const QString& caption, const QString& what, const QString& path,
                 const FileResult& result)
{
    ui::MessageBox(owner,
        QStringLiteral("%1 %2 failed:\n%3").arg(what, QDir::toNativeSeparators(path), QString::fromStdString(result.message)),
        caption, ui::MB_OK | ui::MB_ICONWARNING);
}

// After an open that succeeded: once, what the file held that could not be kept as it stood and
// the textures that were not found.
void TellWhatWasLeft(QWidget* owner, const QString& path, const std::vector<std::string>& losses,
                     const std::vector<std::string>& missingTextures)
{
    if (losses.empty() && missingTextures.empty())
        return;
    QString text = QStringLiteral("%1 was opened, but not all of it as it stood:").arg(QDir::toNativeSeparators(path));
    for (const std::string& line : losses)
        text += QStringLiteral("\n- ") + QString::fromStdString(line);
    if (!missingTextures.empty()) {
        text += QStringLiteral("\n- textures not found (their faces keep their colour):");
        for (const std::string& name : missingTextures)
            text += QStringLiteral("\n    ") + QString::fromStdString(name);
    }
    ui::MessageBox(owner, text, QStringLiteral("Open"), ui::MB_OK | ui::MB_ICONINFORMATION);
}

} // namespace

void CVelmoraDlg::OnNew()
{
    if (!MaySetWorkAside())
        return;
    // The model starts over in this window.
    m_editor.ResetModel();
    if (m_view)
        m_view->ResetToStart();
    for (const auto& [label, text] : m_startTexts)
        label->setText(text);
    // The camera readouts show the camera as it now is, not the start texts.
    if (m_view)
        m_statusReadouts.ShowCamera(m_view->CameraReadoutsNow());
    WorkNowIn({});
}

void CVelmoraDlg::OnSetToFrame()
{
    (void)m_editor.SetToFrame(); // without a scene there is nothing to set
}

void CVelmoraDlg::OnOpen()
{
    if (!MaySetWorkAside())
        return;
    ui::FileDialogCall call;
    call.owner = this;
    call.caption = QStringLiteral("Open");
    call.directory = m_lastFolder;
    call.filter = kOpenFilters;
    call.defaultSuffix = QStringLiteral("qzm");
    if (const std::optional<ui::FileChoice> choice = ui::ChooseFile(call)) {
        m_lastFolder = QFileInfo(choice->path).absolutePath();
        if (OpenFile(choice->path, choice->filterIndex)) // a failure was told to the user
            WorkNowIn(choice->path);
    }
    RenderFrame();
    repaint();
}

bool CVelmoraDlg::OpenFile(const QString& path, int filter)
{
    const std::string name = path.toStdString();
    FileResult result;
    std::vector<std::string> losses;
    (void)TakeMissingTextures(); // only this open's
    const COpenProgress progress(this, path, m_openProgressDelayMs);
    if (filter == kOpenDirectX) {
        XImportImage image;
        result = ReadXImport(name, image, progress.Report());
        if (result)
            result = m_editor.ImportX(image, progress.Report());
    } else {
        ObjectFileImage image;
        result = LoadObjectFile(name, image, progress.Report());
        if (result)
            result = m_editor.ReplaceModel(image, progress.Report());
        losses = image.losses.Lines();
    }
    if (result.cancelled) {
        (void)TakeMissingTextures(); // nothing was opened
        return false;
    }
    if (!result) {
        TellFailure(this, QStringLiteral("Open"), QStringLiteral("Opening"), path, result);
        return false;
    }
    TellWhatWasLeft(this, path, losses, TakeMissingTextures());
    return true;
}

bool CVelmoraDlg::OnSave()
{
    ui::FileDialogCall call;
    call.owner = this;
    call.save = true;
    call.caption = QStringLiteral("Save");
    // On the open file's folder and name; before the first save, the last folder used.
    call.directory = m_documentPath.isEmpty() ? m_lastFolder : QFileInfo(m_documentPath).absolutePath();
    call.fileName = m_documentPath.isEmpty() ? QString() : QFileInfo(m_documentPath).fileName();
    call.filter = kSaveFilters;
    call.filterIndex = m_documentPath.endsWith(QStringLiteral(".x"), Qt::CaseInsensitive) ? kSaveTextDirectX : 1;
    call.defaultSuffix = QStringLiteral("qzm");
    call.filterSuffixes = kSaveSuffixes;
    const std::optional<ui::FileChoice> choice = ui::ChooseFile(call);
    if (!choice)
        return false;
    QString path = choice->path;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + SuffixForSaveFilter(choice->filterIndex);
    m_lastFolder = QFileInfo(path).absolutePath();
    if (!SaveFile(path, choice->filterIndex))
        return false; // told to the user
    // An object file keeps the whole work; the other kinds are exports of the mesh.
    if (IsObjectFileFilter(choice->filterIndex))
        WorkNowIn(path);
    return true;
}

bool CVelmoraDlg::SaveFile(const QString& path, int filter)
{
    const std::shared_ptr<rm::MeshBuilder> mesh = m_view ? m_view->FinalMesh() : nullptr;
    FileResult result = FileResult::Failure("there is no model to save yet");
    if (mesh) {
        const std::string name = path.toStdString();
        // The meshes Set To Frame kept (and imported ones) hang in the scene group.
        const std::shared_ptr<const rm::Frame> kept = m_view->SceneGroup();
        // The filter decides the kind, not the suffix typed.
        if (filter == kSaveTextDirectX || filter == kSaveBinaryDirectX) {
            ExportExtras extras;
            extras.kept = kept;
            for (const std::uint32_t m : FaceMaterialsOf(m_model.faceMaterials, mesh->Faces().size())) {
                const bool named = m < m_model.materials.size() && m_model.materials[m].nameLength > 0;
                extras.faceMaterialNames.push_back(named ? m_model.materials[m].name : std::string{});
            }
            result = ExportFinalMesh(name, *mesh, filter == kSaveBinaryDirectX, extras);
        } else if (filter >= kFirstExportKind) {
            result = ExportWithLibassimp(
                ImageOfModel(*mesh, m_model.materials, m_model.faceMaterials, m_model.groupStore).mesh, name,
                "." + SuffixForSaveFilter(filter).toStdString());
        } else {
            if (kept && HoldsMeshes(*kept, mesh.get()) &&
                ui::MessageBox(this,
                    QStringLiteral("An object file holds one model: the meshes kept in the scene (Set To Frame) "
                                   "are not part of it. To keep them, save as a DirectX file.\n\n"
                                   "Save the model without them?"),
                    QStringLiteral("Save"), ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK)
                return false;
            result = SaveObjectFile(name, *mesh, m_model.materials, m_model.faceMaterials, m_model.groupStore);
        }
    }
    if (!result) {
        TellFailure(this, QStringLiteral("Save"), QStringLiteral("Saving"), path, result);
        return false;
    }
    return true;
}

void CVelmoraDlg::OpenStartupFile(int triesLeft)
{
    bool tryingAgain = false;
    // However it ends (opened, refused, nothing to open), the start is over unless it is tried again.
    const auto over = qScopeGuard([&] { m_startupOver = m_startupOver || !tryingAgain; });
    if (m_startupFile.isEmpty() && !m_offerRecovery)
        return;
    if (!m_view || !m_view->SceneBuilt()) {
        tryingAgain = triesLeft > 0;
        if (tryingAgain)
            QTimer::singleShot(kStartupRetryMs, this, [this, triesLeft] { OpenStartupFile(triesLeft - 1); });
        return;
    }
    // Unsaved work that an instance which ended left behind is offered first; recovered, it is
    // the model, and the file named at start is not opened over it.
    if (std::exchange(m_offerRecovery, false) && OfferRecovery()) {
        m_startupFile.clear();
        RenderFrame();
        return;
    }
    const QString path = std::exchange(m_startupFile, {});
    if (path.isEmpty())
        return;
    // A palette is no model: it is not read as an object file (the desktop entry does not offer
    // palettes to this program; a palette named on the command line gets this word).
    if (path.endsWith(QStringLiteral(".xmf"), Qt::CaseInsensitive)) {
        ui::MessageBox(this,
            QStringLiteral("%1 is a material palette, not a model. Open it in the material editor "
                           "(Materials, Edit, Open Palette).").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Open"), ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    const int filter = path.endsWith(QStringLiteral(".x"), Qt::CaseInsensitive) ? kOpenDirectX : 1;
    m_lastFolder = QFileInfo(path).absolutePath();
    // On failure the message says why and the empty model of the start stays.
    if (OpenFile(path, filter)) {
        WorkNowIn(QFileInfo(path).absoluteFilePath());
        RenderFrame();
    }
}
