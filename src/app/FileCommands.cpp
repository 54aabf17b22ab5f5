// The file commands of the command menu ("_New", "&Open ...", "&Save ...", "Set To Frame") and
// the file named on the command line. The edit controller changes the model; here are the
// dialogs and the messages.
#include "app/VelmoraDlg.h"

#include "app/OpenProgressWindow.h"
#include "files/ConvertCommand.h"
#include "files/DirectXFile.h"
#include "files/ModelImport.h"
#include "files/ObjectFile.h"
#include "files/TextureSearch.h"
#include "panels/FacePtGrpDlg.h"
#include "panels/GroupCtrl.h"
#include "platform/rm/Frame.h"
#include "platform/rm/MeshBuilder.h"
#include "platform/ui/Modal.h"
#include "view/SceneView.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <utility>

namespace {

// "All supported files" comes first and opens each file by its suffix (an unknown one as an object
// file, as filter 1 always did); DirectX stays filter 2, and the object file filter, which opens
// any name as an object file, is filter 3.
QString OpenFilters()
{
    QStringList patterns = { QStringLiteral("*.qzm"), QStringLiteral("*.x") };
    for (const std::string& suffix : ImportSuffixes())
        patterns << QStringLiteral("*") + QString::fromStdString(suffix);
    return QStringLiteral("All supported files (%1);;DirectX Files (*.x);;Quartz Object Files (*.qzm)")
        .arg(patterns.join(QLatin1Char(' ')));
}
// The four object and DirectX kinds, then the kinds `velmora convert` exports through libassimp.
const QString kSaveFilters = QStringLiteral("Text Quartz Object Files (*.qzm);;Binary Quartz Object Files (*.qzm);;"
                                            "TEXT DirectX Files (*.x);;Binary DirectX Files (*.x);;"
                                            "Wavefront OBJ Files (*.obj);;STL Files (*.stl);;PLY Files (*.ply);;"
                                            "glTF Files (*.gltf);;glTF Binary Files (*.glb)");
const QStringList kSaveSuffixes = { QStringLiteral("qzm"), QStringLiteral("qzm"), QStringLiteral("x"),
    QStringLiteral("x"), QStringLiteral("obj"), QStringLiteral("stl"), QStringLiteral("ply"), QStringLiteral("gltf"),
    QStringLiteral("glb") };
constexpr int kOpenBySuffix = 1;
constexpr int kOpenDirectX = 2;
constexpr int kOpenObjectFile = 3;
constexpr int kSaveTextDirectX = 3;
constexpr int kSaveBinaryDirectX = 4;
constexpr int kFirstExportKind = 5;
constexpr int kSaveStl = 6;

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

// The kind a name typed in the save dialog asks for: its suffix, when it is one of the kinds, picks
// it (model.obj is an OBJ file whatever filter is shown; of the object file and DirectX kinds the
// text or binary one as the filter says); any other name takes the filter's kind.
int SaveFilterForName(const QString& path, int filter)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool binary = filter == 2 || filter == kSaveBinaryDirectX;
    if (suffix == QLatin1String("qzm"))
        return binary ? 2 : 1;
    if (suffix == QLatin1String("x"))
        return binary ? kSaveBinaryDirectX : kSaveTextDirectX;
    for (int kind = kFirstExportKind; kind <= kSaveSuffixes.size(); ++kind) {
        if (suffix == kSaveSuffixes[kind - 1])
            return kind;
    }
    return filter;
}

// What a file of the save dialog's kind `filter` leaves out of the work: "" for the object file,
// which holds it all but the kept meshes (asked about before it is written).
QString LeftOutBy(int filter, const ModelStore& model)
{
    if (IsObjectFileFilter(filter))
        return {};
    QStringList parts;
    if (model.groupCount > 0)
        parts << QStringLiteral("the groups");
    if (filter >= kFirstExportKind && model.hasKeptMeshes())
        parts << QStringLiteral("the frames (their meshes are where the frames put them)");
    if (filter == kSaveStl && !model.materials.empty())
        parts << QStringLiteral("the materials");
    return parts.join(QStringLiteral(", "));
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
    call.folderKey = QStringLiteral("open");
    call.filter = OpenFilters();
    call.defaultSuffix = QStringLiteral("qzm");
    if (const std::optional<ui::FileChoice> choice = ui::ChooseFile(call)) {
        m_lastFolder = QFileInfo(choice->path).absolutePath();
        if (OpenFile(choice->path, choice->filterIndex)) { // a failure was told to the user
            WorkNowIn(choice->path);
            m_recent.Add(choice->path);
        }
    }
    RenderFrame();
    repaint();
}

void CVelmoraDlg::OnOpenRecent(int index)
{
    if (index < 0 || index >= m_recent.Files().size())
        return;
    const QString path = m_recent.Files()[index]; // a copy: a save asked for below adds to the list
    if (!QFileInfo(path).isFile()) {
        m_recent.Remove(path);
        ui::MessageBox(this,
            QStringLiteral("%1 is no longer there. It is taken off the recent files.").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Open Recent"), ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    if (!MaySetWorkAside())
        return;
    m_lastFolder = QFileInfo(path).absolutePath();
    if (OpenFile(path, kOpenBySuffix)) {
        WorkNowIn(path);
        m_recent.Add(path);
    }
    RenderFrame();
    repaint();
}

bool CVelmoraDlg::OpenFile(const QString& path, int filter, const KeptScenesFile& keptScenes)
{
    const std::string name = path.toStdString();
    FileResult result;
    std::vector<std::string> losses;
    (void)TakeMissingTextures(); // only this open's
    const COpenProgress progress(this, path, m_openProgressDelayMs);
    ModelFileKind kind = ModelFileKind::ObjectFile;
    if (filter == kOpenDirectX)
        kind = ModelFileKind::DirectX;
    else if (filter == kOpenBySuffix)
        kind = KindOfModelFile(name);
    if (kind == ModelFileKind::Obj || kind == ModelFileKind::Libassimp) {
        // Another program's model: one mesh without frames, which fills the model as a .x file does.
        XImportImage image;
        result = ReadModelImport(name, image, losses, progress.Report());
        if (result)
            result = m_editor.ImportX(std::move(image), progress.Report());
    } else if (kind == ModelFileKind::DirectX) {
        XImportImage image;
        result = ReadXImport(name, image, progress.Report());
        if (result)
            result = m_editor.ImportX(std::move(image), progress.Report());
    } else {
        ObjectFileImage image;
        result = LoadObjectFile(name, image, progress.Report());
        KeptScenes kept;
        if (result && !keptScenes.path.isEmpty()) {
            auto scene = std::make_shared<XImportImage>();
            if (const FileResult read = ReadXImport(keptScenes.path.toStdString(), *scene); read) {
                scene->sourceFolder = keptScenes.textureFolder.toStdString();
                kept.push_back(std::move(scene));
            }
            else
                losses.push_back("the meshes kept beside the model could not be read: " + read.message);
        }
        if (result)
            result = m_editor.ReplaceModel(image, std::move(kept), progress.Report());
        const std::vector<std::string> imageLosses = image.losses.Lines();
        losses.insert(losses.end(), imageLosses.begin(), imageLosses.end());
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
    const QString documentPath = DocumentPath();
    call.directory = documentPath.isEmpty() ? m_lastFolder : QFileInfo(documentPath).absolutePath();
    call.fileName = documentPath.isEmpty() ? QString() : QFileInfo(documentPath).fileName();
    // Another program's model is kept as an object file of the same name.
    const ModelFileKind kind = KindOfModelFile(documentPath.toStdString());
    if (!documentPath.isEmpty() && (kind == ModelFileKind::Obj || kind == ModelFileKind::Libassimp))
        call.fileName = QFileInfo(documentPath).completeBaseName() + QStringLiteral(".qzm");
    call.filter = kSaveFilters;
    call.filterIndex = documentPath.endsWith(QStringLiteral(".x"), Qt::CaseInsensitive) ? kSaveTextDirectX : 1;
    call.defaultSuffix = QStringLiteral("qzm");
    call.filterSuffixes = kSaveSuffixes;
    call.folderKey = QStringLiteral("save");
    const std::optional<ui::FileChoice> choice = ui::ChooseFile(call);
    if (!choice)
        return false;
    QString path = choice->path;
    const int filter = SaveFilterForName(path, choice->filterIndex);
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + SuffixForSaveFilter(filter);
    m_lastFolder = QFileInfo(path).absolutePath();
    if (!SaveFile(path, filter))
        return false; // told to the user
    m_recent.Add(path);
    // An object file keeps the whole work; the other kinds are exports of the mesh.
    if (IsObjectFileFilter(filter))
        WorkNowIn(path);
    return true;
}

bool CVelmoraDlg::SaveFile(const QString& path, int filter)
{
    const std::shared_ptr<rm::MeshBuilder> mesh = m_view ? m_view->FinalMesh() : nullptr;
    FileResult result = FileResult::Failure("there is no model to save yet");
    if (mesh) {
        const std::string name = path.toStdString();
        // `filter` is the kind (the save dialog's choice resolved with the name typed).
        if (filter == kSaveTextDirectX || filter == kSaveBinaryDirectX) {
            ExportExtras extras;
            extras.kept = m_model.kept;
            extras.faceMaterialNames = FaceMaterialNames(m_model.materials, m_model.faceMaterials, mesh->GetFaceCount());
            result = ExportFinalMesh(name, *mesh, filter == kSaveBinaryDirectX, extras);
        } else if (filter >= kFirstExportKind) {
            result = ExportWithLibassimp(FlatImageOfModel(*mesh, m_model.materials, m_model.faceMaterials, m_model.kept),
                                         name, "." + SuffixForSaveFilter(filter).toStdString());
        } else {
            if (m_model.hasKeptMeshes() &&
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
    // An export that cannot hold part of the work says so, without a question.
    const QString leftOut = LeftOutBy(filter, m_model);
    ShowStatusNote(leftOut.isEmpty() ? QString()
                                     : QStringLiteral("%1 does not hold %2.").arg(QFileInfo(path).fileName(), leftOut));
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
        m_startupFailed = true;
        return;
    }
    m_lastFolder = QFileInfo(path).absolutePath();
    // On failure the message says why and the empty model of the start stays.
    if (OpenFile(path, kOpenBySuffix)) {
        WorkNowIn(QFileInfo(path).absoluteFilePath());
        m_recent.Add(path);
        RenderFrame();
    } else {
        m_startupFailed = true;
    }
}

// A file dropped on the window opens as one chosen in the open dialog's first filter. One local
// file only; the open waits until the drop is over, so the question about unsaved work and the
// messages do not hold up the program the file came from.
QString CVelmoraDlg::DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString path = data->urls().front().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

void CVelmoraDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CVelmoraDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CVelmoraDlg::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, path] { OpenDroppedFile(path); });
}

void CVelmoraDlg::OpenDroppedFile(const QString& path)
{
    if (!m_view || !m_view->SceneBuilt() || !MaySetWorkAside())
        return;
    m_lastFolder = QFileInfo(path).absolutePath();
    if (OpenFile(path, kOpenBySuffix))
        WorkNowIn(QFileInfo(path).absoluteFilePath());
    RenderFrame();
    repaint();
}
