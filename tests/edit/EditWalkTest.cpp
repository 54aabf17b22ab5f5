// Random walks over the editor: from a seed, a few hundred user actions drawn at random (placing,
// groups, deletes, moves, faces, materials, the copy tools, the whole-model commands, Undo and
// Redo), with parameters drawn at random too, out-of-range and stale ones included (an index past
// the end, the index that was valid before the last Delete, New or Open, huge and negative values).
// After every step:
//   - the model is consistent (point i = vertex i = marker i = row i, see support/ModelConsistency.h);
//   - an action that was refused changed nothing and recorded no step; one that changed the model
//     recorded one step (or extended the latest one, for a drag, a nudge run or a held key);
//     selections (mode, picks, the selection box) recorded nothing and left the model as it was;
//   - broken files (saved ones cut short or overwritten) open with an error or as what they hold;
//   - often, the new step is undone (the state before comes back) and redone (the state after).
// At the end every step is undone back to the empty start and redone to the end.
// A failure names the seed, the step and the steps so far. More seeds by hand:
//   VELMORA_WALK_SEEDS=200 ctest -R edit     (200 more seeds)
//   VELMORA_WALK_SEED=12345                  (that seed alone, e.g. to replay a failure)
//   VELMORA_WALK_STEPS=600                   (longer walks; a replay needs the same length)
//   VELMORA_WALK_LOG=1                       (print every walk's steps)
#include "edit/EditScene.h"

#include "platform/rm/Viewport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using editscene::Coloured;
using editscene::EditScene;
using editscene::SameState;
using editscene::State;

// The state as the walk compares it: a group row's member count as the group store has it (a
// group closed last to first shows one more as made, and its member count once the rows are
// refilled by an Open, a Delete of a point or their undo).
State Shown(State s)
{
    const std::size_t from = s.rows.find("--\n");
    const std::size_t to = from == std::string::npos ? from : s.rows.find("--\n", from + 3);
    if (to == std::string::npos)
        return s;
    std::istringstream in(s.rows.substr(from + 3, to - from - 3));
    std::string groups;
    for (std::string line; std::getline(in, line);) {
        const std::size_t a = line.find('|');
        const std::size_t b = a == std::string::npos ? a : line.find('|', a + 1);
        groups += (b == std::string::npos ? line : line.substr(0, a + 1) + line.substr(b + 1)) + "\n";
    }
    s.rows = s.rows.substr(0, from + 3) + groups + s.rows.substr(to);
    return s;
}

// What the history keeps and puts back: the state without the selections (the pending group, the
// selection box) and with a marker row and the marker mesh lifted from it counted alike.
State Kept(State s)
{
    s = Shown(std::move(s));
    const auto dropLine = [](std::string& text, const std::string& head) {
        const std::size_t at = text.rfind("\n" + head);
        if (at == std::string::npos)
            return;
        const std::size_t end = text.find('\n', at + 1);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    };
    dropLine(s.model, "pending");
    dropLine(s.scene, "box ");
    for (std::size_t at = 0; (at = s.scene.find(" row(", at)) != std::string::npos;)
        s.scene.replace(at, 5, " (");
    return s;
}

std::uint32_t EnvNumber(const char* name, std::uint32_t otherwise)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return otherwise;
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

// What an action says it did.
enum class Outcome {
    Selection, // a selection or setting: no step, the kept state unchanged
    Refused,   // nothing changed, no step
    Done,      // one new step (or the latest one extended, when `mergeable`)
    Maybe,     // a step when anything changed, else nothing changed
    Undone,    // the history moved one step back
    Redone,    // the history moved one step forward
};

struct Action {
    Outcome outcome = Outcome::Maybe;
    bool mergeable = false;
    bool settings = false; // may change the edit mode and the point spacing (else they stay)
};

class Walk {
public:
    Walk(std::uint32_t seed, std::uint32_t steps)
        : m_seed(seed)
        , m_steps(steps)
        , m_rng(seed)
    {
    }

    void Run()
    {
        t.Attach();
        if (::testing::Test::HasFatalFailure())
            return;
        const State origin = t.Capture();
        Start();
        if (Failed("the start"))
            return;
        for (std::uint32_t step = 0; step < m_steps; ++step) {
            m_step = step;
            SCOPED_TRACE(Where());
            OneStep();
            if (Failed("the walk"))
                return;
        }
        const State end = t.Capture();
        const std::size_t endPosition = t.editor.History().Position(); // steps undone last stay undone
        std::uint32_t undone = 0;
        while (t.editor.CanUndo()) {
            SCOPED_TRACE("undoing all: undo " + std::to_string(++undone) + " \"" + t.editor.UndoName() + "\"");
            ASSERT_TRUE(t.editor.Undo());
            Consistent();
            if (Failed("undoing every step"))
                return;
        }
        if (!m_shortHistory) // else the oldest steps are gone: the start cannot come back
            EXPECT_TRUE(SameState(Kept(t.Capture()), Kept(origin))) << "every step undone";
        std::uint32_t redone = 0;
        while (t.editor.History().Position() < endPosition) {
            SCOPED_TRACE("redoing all: redo " + std::to_string(++redone) + " \"" + t.editor.RedoName() + "\"");
            ASSERT_TRUE(t.editor.Redo());
            Consistent();
            if (Failed("redoing every step"))
                return;
        }
        EXPECT_TRUE(SameState(Kept(t.Capture()), Kept(end))) << "every step redone";
        if (Failed("the end") || EnvNumber("VELMORA_WALK_LOG", 0) == 0)
            return;
        std::ostringstream out;
        out << "walk of seed " << m_seed << ": " << undone << " steps undone and redone, " << Points() << " points, "
            << Groups() << " groups, " << Faces() << " faces at the end\n";
        for (const std::string& line : m_log)
            out << "  " << line << "\n";
        std::fputs(out.str().c_str(), stdout);
    }

private:
    // --- the walk's own bookkeeping ---
    std::string Where() const { return "seed " + std::to_string(m_seed) + " step " + std::to_string(m_step); }

    bool Failed(const char* where)
    {
        if (!::testing::Test::HasFailure())
            return false;
        std::ostringstream out;
        out << "walk of seed " << m_seed << " failed in " << where << " at step " << m_step
            << " (replay: VELMORA_WALK_SEED=" << m_seed << "); the steps so far:\n";
        for (const std::string& line : m_log)
            out << "  " << line << "\n";
        ADD_FAILURE() << out.str();
        return true;
    }

    void Log(const std::string& what) { m_log.push_back(std::to_string(m_step) + ": " + what); }

    void Consistent()
    {
        ExpectModelConsistent(t.model, *t.view.FinalMesh(), t.view.SceneRoot(), t.view.MarkerFrame(),
            t.host->m_points->m_list);
    }

    // --- random values ---
    std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, n - 1)(m_rng); }
    bool Chance(std::uint32_t percent) { return Below(100) < percent; }
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }

    // An index into a list of `count`: mostly valid, else one past the end, a stale one (valid
    // before the last change of numbering) or a huge one.
    std::uint32_t Index(std::uint32_t count, std::uint32_t stale)
    {
        const std::uint32_t r = Below(100);
        if (r < 65 && count > 0)
            return Below(count);
        if (r < 75)
            return count;
        if (r < 87)
            return stale > 0 ? stale - 1 - Below(std::min<std::uint32_t>(stale, 3)) : count + 1;
        const std::uint32_t huge[] = { std::numeric_limits<std::uint32_t>::max(), 0x80000000u, 0x7FFFFFFFu, 1000000u };
        return huge[Below(4)];
    }

    // The same for an API that takes a signed index: negative ones too.
    std::int32_t SignedIndex(std::uint32_t count, std::uint32_t stale)
    {
        if (Chance(12)) {
            const std::int32_t negative[] = { -1, -2, std::numeric_limits<std::int32_t>::min() };
            return negative[Below(3)];
        }
        const std::uint32_t i = Index(count, stale);
        return i > 0x7FFFFFFFu ? std::numeric_limits<std::int32_t>::max() : std::int32_t(i);
    }

    float Coordinate()
    {
        if (Chance(8)) {
            const float huge[] = { 1e6f, -1e6f, 1e9f, -3e8f, 0.0f };
            return huge[Below(5)];
        }
        return Uniform(-30.0f, 30.0f);
    }

    Vector Place() { return { Coordinate(), Coordinate(), Coordinate() }; }

    // A view position: mostly over the grid, sometimes off the view.
    Point2 Mouse()
    {
        if (Chance(6))
            return { std::int32_t(Below(2000)) - 1000, std::int32_t(Below(2000)) - 1000 };
        return { std::int32_t(20 + Below(310)), std::int32_t(20 + Below(310)) };
    }

    std::uint32_t Points() const { return t.model.pointCount(); }
    std::uint32_t Rows() const { return std::uint32_t(std::max(0, t.model.pointStore.count)); }
    std::uint32_t Groups() const { return t.model.groupCount; }
    std::uint32_t Faces() const { return t.model.faceMaterials.count(); }

    // Counts before the latest change of numbering, for stale indices.
    void RememberNumbering()
    {
        m_stalePoints = std::max(Rows(), Points());
        m_staleGroups = Groups();
        m_staleFaces = Faces();
    }

    // The view pixel of point i (for picks); none when it is not on the view.
    std::optional<Point2> PixelOf(std::uint32_t i) const
    {
        rm::Vector v{};
        if (rm::Failed(t.view.FinalMesh()->GetVertex(int(i), v)))
            return std::nullopt;
        rm::Vector4 screen{};
        if (rm::Failed(t.view.Viewport()->Transform(screen, v)) || !(screen.w > 0.0f))
            return std::nullopt;
        const float x = screen.x / screen.w, y = screen.y / screen.w;
        if (!(x >= 0 && x < 350 && y >= 0 && y < 350))
            return std::nullopt;
        return Point2{ std::int32_t(x), std::int32_t(y) };
    }

    std::vector<MaterialRecord> Table()
    {
        const char* names[] = { "red", "green", "blue", "grey" };
        std::vector<MaterialRecord> table;
        const std::uint32_t n = Below(4);
        for (std::uint32_t k = 0; k < n; ++k)
            table.push_back(Coloured(names[Below(4)], std::uint8_t(Below(256)), std::uint8_t(Below(256)),
                std::uint8_t(Below(256))));
        return table;
    }

    static const char* Name(CEditController::EditResult r)
    {
        switch (r) {
        case CEditController::EditResult::Done: return "Done";
        case CEditController::EditResult::NotListed: return "NotListed";
        case CEditController::EditResult::NoScene: return "NoScene";
        case CEditController::EditResult::Failed: return "Failed";
        }
        return "?";
    }

    static Outcome Of(bool done) { return done ? Outcome::Done : Outcome::Refused; }
    static Outcome Of(CEditController::EditResult r)
    {
        return r == CEditController::EditResult::Done ? Outcome::Done : Outcome::Refused;
    }

    // --- the start: a small model, an opened one or an imported one ---
    void Start()
    {
        const std::uint32_t kind = m_seed % 3;
        m_log.push_back(std::string("start: ") + (kind == 0 ? "small model" : kind == 1 ? "opened model" : "imported .x"));
        t.Build();
        if (::testing::Test::HasFatalFailure())
            return;
        if (m_seed % 4 == 3) {
            // Low limits, so that "Model Full" refusals come up (clicks, drags, mirrors, stamps, brushes).
            const std::uint32_t points = t.model.pointCount() + 12 + Below(20);
            const std::uint32_t pending = 3 + Below(6);
            t.editor.SetPointLimits(points, pending);
            m_log.push_back("limits: " + std::to_string(points) + " points, " + std::to_string(pending) + " pending");
        }
        if (m_seed % 5 == 4) {
            // A short history: the oldest steps go while the walk goes on.
            const std::size_t steps = 5 + Below(40);
            const std::size_t bytes = Chance(50) ? std::size_t{ 1 } << 30 : std::size_t(2000 + Below(20000));
            t.editor.SetHistoryLimits(steps, bytes);
            m_shortHistory = true;
            m_log.push_back("history: " + std::to_string(steps) + " steps, " + std::to_string(bytes) + " bytes");
        }
        if (kind == 0)
            return;
        ASSERT_TRUE(t.editor.AutoFace(0, 1, true).ok());
        const std::string path = t.Path(kind == 1 ? "start.qzm" : "start.x");
        if (kind == 1) {
            ASSERT_TRUE(SaveObjectFile(path, *t.view.FinalMesh(), t.model.materials, t.model.faceMaterials,
                t.model.groupStore));
            t.editor.ResetModel();
            ObjectFileImage image;
            ASSERT_TRUE(LoadObjectFile(path, image));
            ASSERT_TRUE(t.editor.ReplaceModel(image));
            m_objectFiles.push_back(path);
        } else {
            ASSERT_TRUE(ExportFinalMesh(path, *t.view.FinalMesh(), false));
            XImportImage image;
            ASSERT_TRUE(ReadXImport(path, image));
            ASSERT_TRUE(t.editor.ImportX(image));
            m_xFiles.push_back(path);
        }
        RememberNumbering();
        Consistent();
    }

    // --- one step ---
    void OneStep()
    {
        const State before = t.Capture();
        const std::size_t count = t.editor.History().Count();
        const std::size_t position = t.editor.History().Position();
        const std::string undoName = t.editor.UndoName();
        const std::int32_t mode = t.model.editMode;
        const float spacing = t.model.pointSpacing;
        // The saved mark tells a recorded (or extended) step apart from none, also where the
        // oldest steps go as new ones come.
        t.editor.MarkSaved();
        std::string what;
        const Action action = Act(what);
        Log(what);
        if (::testing::Test::HasFatalFailure())
            return;
        SCOPED_TRACE(what);
        Consistent();
        const State after = t.Capture();
        const std::size_t countAfter = t.editor.History().Count();
        const std::size_t positionAfter = t.editor.History().Position();
        const bool recorded = t.editor.IsModified();
        const bool noStep = !recorded && positionAfter == position && countAfter == count;
        // A short history drops its oldest steps as a new one comes: the position need not move,
        // and a merge cannot be told from a new step.
        const bool newStep = recorded && positionAfter == countAfter && (positionAfter == position + 1 || m_shortHistory);
        if (!action.settings) {
            EXPECT_EQ(t.model.editMode, mode) << "the edit mode is the user's choice";
            EXPECT_EQ(t.model.pointSpacing, spacing) << "the point spacing is the user's choice";
        }
        switch (action.outcome) {
        case Outcome::Undone:
        case Outcome::Redone: {
            const bool undone = action.outcome == Outcome::Undone;
            EXPECT_EQ(countAfter, count) << "Undo and Redo keep the steps";
            EXPECT_EQ(positionAfter, undone ? position - 1 : position + 1);
            if (!Chance(50))
                return;
            // Its opposite puts the state before back, and the move itself once more the state after
            // (selections made since the step are not put back).
            ASSERT_TRUE(undone ? t.editor.Redo() : t.editor.Undo());
            EXPECT_TRUE(SameState(Kept(t.Capture()), Kept(before))) << (undone ? "the undone step redone" : "the redone step undone");
            Consistent();
            ASSERT_TRUE(undone ? t.editor.Undo() : t.editor.Redo());
            EXPECT_TRUE(SameState(Kept(t.Capture()), Kept(after))) << (undone ? "undone again" : "redone again");
            Consistent();
            return;
        }
        case Outcome::Selection:
            EXPECT_TRUE(noStep) << "a selection records no step";
            EXPECT_TRUE(SameState(Kept(after), Kept(before))) << "a selection changes no model";
            return;
        case Outcome::Refused:
            EXPECT_TRUE(noStep) << "a refused action records no step";
            EXPECT_TRUE(SameState(Shown(after), Shown(before))) << "a refused action changes nothing";
            return;
        case Outcome::Maybe:
        case Outcome::Done:
            // A nudge or key press joins the latest step of its kind (a nudge by nothing, or too
            // small for a far point's float, leaves the state as it was).
            if (action.mergeable && !undoName.empty() && positionAfter == position && countAfter == count
                && t.editor.UndoName() == undoName)
                return;
            if (noStep) {
                EXPECT_NE(action.outcome, Outcome::Done) << "a change that was done records a step";
                EXPECT_TRUE(SameState(Shown(after), Shown(before))) << "a change that records no step changes nothing";
                return;
            }
            EXPECT_TRUE(newStep) << "one step per action (steps " << count << " -> " << countAfter << ", position "
                                 << position << " -> " << positionAfter << ")";
            break;
        }
        if (!newStep || !Chance(50) || action.settings || (m_shortHistory && action.mergeable))
            return;
        // The step just made, undone and redone where it stands in the walk.
        ASSERT_TRUE(t.editor.Undo());
        EXPECT_TRUE(SameState(Shown(t.Capture()), Shown(before))) << "the step undone at once";
        Consistent();
        ASSERT_TRUE(t.editor.Redo());
        EXPECT_TRUE(SameState(Shown(t.Capture()), Shown(after))) << "the step redone at once";
        Consistent();
    }

    Action Act(std::string& what)
    {
        std::ostringstream out;
        Action action;
        CEditController& editor = t.editor;
        const std::uint32_t kind = Below(110);
        if (kind < 10) {
            const Point2 at = Mouse();
            const bool down = !Chance(10);
            const bool drawing = t.model.editMode == kEditDraw;
            const auto result = editor.PressInView(at.x, at.y, down);
            out << "PressInView(" << at.x << ", " << at.y << ", " << down << ") mode " << t.model.editMode
                << (result.picked ? " picked " + std::to_string(*result.picked) : "");
            action = drawing ? Action{ Outcome::Maybe, true } : Action{ Outcome::Selection };
        } else if (kind < 16) {
            const bool drawing = t.model.editMode == kEditDraw;
            Point2 at = Mouse();
            out << "drag from (" << at.x << ", " << at.y << ") mode " << t.model.editMode;
            (void)editor.PressInView(at.x, at.y, true);
            Vector last{};
            const std::uint32_t moves = 1 + Below(6);
            for (std::uint32_t k = 0; k < moves; ++k) {
                at = { at.x + std::int32_t(Below(61)) - 30, at.y + std::int32_t(Below(61)) - 30 };
                (void)editor.MoveInView(at.x, at.y, at, true, last);
                out << " (" << at.x << ", " << at.y << ")";
            }
            action = drawing ? Action{ Outcome::Maybe, true } : Action{ Outcome::Selection };
        } else if (kind < 20) {
            const bool topToBottom = Chance(50);
            editor.Mirror(topToBottom);
            out << "Mirror(" << topToBottom << ")";
        } else if (kind < 25) {
            const bool lastToFirst = Chance(30);
            const bool done = editor.SetGroup(lastToFirst);
            out << "SetGroup(" << lastToFirst << ") -> " << done;
            action = { Of(done) };
        } else if (kind < 29) {
            const std::int32_t modes[] = { kEditSelect, kEditDraw, kEditDraw, kEditCopyDrag };
            const std::int32_t mode = modes[Below(4)];
            editor.SetEditMode(mode);
            // Snapping goes on and off with the modes (every third change), so that clicks and
            // drags snap in part of the walk; the random numbers drawn stay as they were.
            editor.SetSnapping(m_step % 3 == 0);
            out << "SetEditMode(" << mode << "), snapping " << editor.Snapping();
            action = { Outcome::Selection, false, true };
        } else if (kind < 33) {
            // A pick of an existing point's marker in select mode.
            editor.SetEditMode(kEditSelect);
            const std::uint32_t i = Below(std::max(1u, Points()));
            out << "select mode, pick point " << i;
            if (const auto at = PixelOf(i)) {
                const auto result = editor.PressInView(at->x, at->y, true);
                out << " at (" << at->x << ", " << at->y << ")"
                    << (result.picked ? " picked " + std::to_string(*result.picked) : " missed");
            }
            if (Chance(50))
                editor.SetEditMode(kEditDraw); // and back to drawing
            action = { Outcome::Selection, false, true };
        } else if (kind < 36) {
            const bool done = editor.SetSelGroup();
            out << "SetSelGroup() -> " << done;
            action = { Of(done) };
        } else if (kind < 41) {
            const std::uint32_t i = Index(Rows(), m_stalePoints);
            RememberNumbering();
            const auto result = editor.DeletePoint(i);
            out << "DeletePoint(" << i << ") -> " << Name(result);
            action = { Of(result) };
        } else if (kind < 44) {
            const std::uint32_t g = Index(Groups(), m_staleGroups);
            RememberNumbering();
            const auto result = editor.DeleteGroup(g);
            out << "DeleteGroup(" << g << ") -> " << Name(result);
            action = { Of(result) };
        } else if (kind < 48) {
            const std::uint32_t i = Index(Rows(), m_stalePoints);
            const Vector p = Place();
            const auto result = editor.SetPointCoordinates(i, p);
            out << "SetPointCoordinates(" << i << ", " << p.x << " " << p.y << " " << p.z << ") -> " << Name(result);
            action = { Of(result) };
        } else if (kind < 51) {
            const std::int32_t i = SignedIndex(Points(), m_stalePoints);
            editor.SelectPoint(i);
            out << "SelectPoint(" << i << ")";
            action = { Outcome::Selection };
        } else if (kind < 56) {
            const float d[] = { 0.5f, -0.25f, 0.0f, 3.0f };
            const float dx = d[Below(4)], dy = d[Below(4)], dz = d[Below(4)];
            const auto moved = editor.NudgeSelectedPoint(dx, dy, dz);
            out << "NudgeSelectedPoint(" << dx << ", " << dy << ", " << dz << ") -> "
                << (moved ? std::to_string(*moved) : "none");
            action = { moved ? Outcome::Done : Outcome::Refused, true };
        } else if (kind < 59) {
            const MeshPlane planes[] = { MeshPlane::XY, MeshPlane::YZ, MeshPlane::XZ };
            const MeshPlane plane = planes[Below(3)];
            const float angle = Chance(10) ? 0.0f : Uniform(-1.0f, 1.0f);
            const int key = "XYZ"[Below(3)];
            editor.RotatePoints(plane, angle, key);
            out << "RotatePoints(" << int(plane) << ", " << angle << ", " << char(key) << ")";
            action = { Outcome::Maybe, true };
        } else if (kind < 61) {
            const float s[] = { 1.1f, 0.9f, 1.0f, 2.0f };
            const float sx = s[Below(4)], sy = s[Below(4)], sz = s[Below(4)];
            const int key = Chance(50) ? ui::VK_END : ui::VK_HOME;
            editor.ScalePoints(sx, sy, sz, key);
            out << "ScalePoints(" << sx << ", " << sy << ", " << sz << ", " << key << ")";
            action = { Outcome::Maybe, true };
        } else if (kind < 66) {
            const std::int32_t a = SignedIndex(Groups(), m_staleGroups);
            const std::int32_t b = Chance(80) ? SignedIndex(Groups(), m_staleGroups) : a;
            const bool lastToFirst = Chance(30);
            const FaceBuildResult result = editor.AutoFace(a, b, lastToFirst);
            out << "AutoFace(" << a << ", " << b << ", " << lastToFirst << ") -> " << int(result.status);
            action = { Of(result.ok()) };
        } else if (kind < 69) {
            const std::uint32_t g = Index(Groups(), m_staleGroups);
            editor.SelectGroup(g);
            const FaceBuildResult result = editor.SetAsFace();
            out << "SelectGroup(" << g << "), SetAsFace() -> " << int(result.status);
            action = { Of(result.ok()) };
        } else if (kind < 72) {
            const std::uint32_t f = Index(Faces(), m_staleFaces);
            const bool back = Chance(40);
            const FaceBuildStatus status = editor.SetFaceMaterial(f, back);
            out << "SetFaceMaterial(" << f << ", " << back << ") -> " << int(status);
            action = { Of(status == FaceBuildStatus::Built) };
        } else if (kind < 76) {
            const std::uint32_t which = Below(3);
            const std::int32_t row = SignedIndex(std::uint32_t(t.model.materials.size()), 0);
            if (which == 0) {
                const bool done = editor.ChooseFrontMaterial(row);
                out << "ChooseFrontMaterial(" << row << ") -> " << done;
                action = { Of(done) };
            } else if (which == 1) {
                const bool done = editor.ChooseBackMaterial(row);
                out << "ChooseBackMaterial(" << row << ") -> " << done;
                action = { Of(done) };
            } else {
                editor.ClearBackMaterial();
                out << "ClearBackMaterial()";
                action = { Outcome::Done };
            }
        } else if (kind < 78) {
            std::vector<MaterialRecord> table = Table();
            out << "ReplaceMaterials(" << table.size() << " records)";
            editor.ReplaceMaterials(std::move(table));
            action = { Outcome::Done };
        } else if (kind < 81) {
            const std::uint32_t n = Below(6);
            std::vector<Vector> samples;
            std::vector<Point2> mouse;
            for (std::uint32_t k = 0; k < n; ++k) {
                samples.push_back(Place());
                mouse.push_back(Mouse());
            }
            if (n > 0 && Chance(10))
                mouse.pop_back(); // one drawing position short
            const std::uint32_t made = editor.AddBrush(samples, mouse);
            out << "AddBrush(" << samples.size() << " samples, " << mouse.size() << " positions) -> " << made;
            action = { made > 0 ? Outcome::Done : Outcome::Refused };
        } else if (kind < 84) {
            // The copy panel: a group chosen, its box built and scaled (selections).
            const std::uint32_t g = Index(Groups(), m_staleGroups);
            editor.SelectGroup(g);
            const auto built = editor.BuildSelectionMesh(editor.GroupPointsInGrid(g));
            const float s = Chance(50) ? 1.0f : Uniform(0.5f, 2.0f);
            const bool scaled = editor.ScaleSelectionMesh(s, s, s);
            out << "SelectGroup(" << g << "), BuildSelectionMesh -> " << Name(built) << ", scaled " << scaled;
            action = { Outcome::Selection };
        } else if (kind < 87) {
            const std::uint32_t stamped = editor.StampCopy();
            out << "StampCopy() -> " << stamped;
            action = { stamped > 0 ? Outcome::Done : Outcome::Refused };
        } else if (kind < 88) {
            RememberNumbering();
            const bool done = editor.SetToFrame();
            out << "SetToFrame() -> " << done;
            action = { Of(done) };
        } else if (kind < 89) {
            RememberNumbering();
            editor.ResetModel();
            out << "New";
            action = { Outcome::Done, false, true };
        } else if (kind < 91) {
            // Save and export: the model stays as it is.
            const std::string base = "walk" + std::to_string(m_step);
            if (Chance(50)) {
                const std::string path = t.Path((base + ".qzm").c_str());
                const FileResult saved = SaveObjectFile(path, *t.view.FinalMesh(), t.model.materials,
                    t.model.faceMaterials, t.model.groupStore);
                if (saved)
                    m_objectFiles.push_back(path);
                out << "save " << path << " -> " << saved.ok << " " << saved.message;
            } else {
                const std::string path = t.Path((base + ".x").c_str());
                const bool binary = Chance(30);
                const FileResult saved = ExportFinalMesh(path, *t.view.FinalMesh(), binary);
                if (saved)
                    m_xFiles.push_back(path);
                out << "export " << path << " (binary " << binary << ") -> " << saved.ok << " " << saved.message;
            }
            action = { Outcome::Selection };
        } else if (kind < 93) {
            if (m_objectFiles.empty()) {
                out << "open: no file yet";
                action = { Outcome::Refused };
            } else {
                const std::string path = m_objectFiles[Below(std::uint32_t(m_objectFiles.size()))];
                ObjectFileImage image;
                const FileResult loaded = LoadObjectFile(path, image);
                out << "open " << path << " -> loaded " << loaded.ok << " " << loaded.message;
                action = { Outcome::Refused };
                if (loaded) {
                    RememberNumbering();
                    const FileResult opened = editor.ReplaceModel(image);
                    out << ", opened " << opened.ok << " " << opened.message;
                    action = { Of(opened.ok) };
                }
            }
        } else if (kind < 94) {
            if (m_xFiles.empty()) {
                out << "import: no file yet";
                action = { Outcome::Refused };
            } else {
                const std::string path = m_xFiles[Below(std::uint32_t(m_xFiles.size()))];
                XImportImage image;
                const FileResult read = ReadXImport(path, image);
                out << "import " << path << " -> read " << read.ok << " " << read.message;
                action = { Outcome::Refused };
                if (read) {
                    RememberNumbering();
                    const FileResult imported = editor.ImportX(image);
                    out << ", imported " << imported.ok << " " << imported.message;
                    action = { Of(imported.ok) };
                }
            }
        } else if (kind < 98) {
            const bool redo = Chance(35);
            RememberNumbering();
            const std::string name = redo ? editor.RedoName() : editor.UndoName();
            const bool done = redo ? editor.Redo() : editor.Undo();
            out << (redo ? "Redo" : "Undo") << " \"" << name << "\" -> " << done;
            action = { Outcome::Refused };
            if (done)
                action = { redo ? Outcome::Redone : Outcome::Undone, false, name == "New" };
        } else if (kind < 100) {
            const std::uint32_t faces = editor.UndoFaces();
            out << "UndoFaces() -> " << faces;
            action = { faces > 0 ? Outcome::Undone : Outcome::Refused };
        } else if (kind < 104) {
            // A move on its own: the drag of the latest press goes on (after whatever came between).
            const Point2 at = Mouse();
            const bool down = !Chance(20);
            const bool drawing = t.model.editMode == kEditDraw && down;
            (void)editor.MoveInView(at.x, at.y, at, down, m_lastDrag);
            out << "MoveInView(" << at.x << ", " << at.y << ", " << down << ") mode " << t.model.editMode;
            action = drawing ? Action{ Outcome::Maybe, true } : Action{ Outcome::Selection };
        } else if (kind < 106) {
            const float spacings[] = { 0.0f, 1.0f, 2.5f, -1.0f, 1e9f };
            const float spacing = spacings[Below(5)];
            editor.SetPointSpacing(spacing, std::int32_t(Below(100)));
            out << "SetPointSpacing(" << spacing << ")";
            action = { Outcome::Selection, false, true };
        } else if (kind < 107) {
            editor.ClearGridFrame();
            out << "ClearGridFrame()";
            action = { Outcome::Selection };
        } else {
            // A broken file: a saved one cut short or with bytes overwritten.
            const bool x = Chance(50);
            const std::vector<std::string>& files = x ? m_xFiles : m_objectFiles;
            action = { Outcome::Refused };
            if (files.empty()) {
                out << "open of a broken file: no file yet";
            } else {
                QFile file(QString::fromStdString(files[Below(std::uint32_t(files.size()))]));
                QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                if (!bytes.isEmpty()) {
                    if (Chance(50))
                        bytes.truncate(qsizetype(Below(std::uint32_t(bytes.size()))));
                    else
                        for (int k = 0; k < 8; ++k)
                            bytes[qsizetype(Below(std::uint32_t(bytes.size())))] = char(Below(256));
                }
                const std::string path = t.Path(("broken" + std::to_string(m_step) + (x ? ".x" : ".qzm")).c_str());
                QFile broken(QString::fromStdString(path));
                if (broken.open(QIODevice::WriteOnly))
                    broken.write(bytes);
                broken.close();
                out << "open of a broken " << (x ? ".x" : "object file") << " of " << bytes.size() << " bytes";
                if (x) {
                    XImportImage image;
                    const FileResult read = ReadXImport(path, image);
                    out << " -> read " << read.ok << " " << read.message;
                    if (read) {
                        RememberNumbering();
                        const FileResult imported = editor.ImportX(image);
                        out << ", imported " << imported.ok << " " << imported.message;
                        action = { Of(imported.ok) };
                    }
                } else {
                    ObjectFileImage image;
                    const FileResult loaded = LoadObjectFile(path, image);
                    out << " -> loaded " << loaded.ok << " " << loaded.message;
                    if (loaded) {
                        RememberNumbering();
                        const FileResult opened = editor.ReplaceModel(image);
                        out << ", opened " << opened.ok << " " << opened.message;
                        action = { Of(opened.ok) };
                    }
                }
            }
        }
        what = out.str();
        return action;
    }

    const std::uint32_t m_seed;
    const std::uint32_t m_steps;
    std::mt19937 m_rng;
    std::uint32_t m_step = 0;
    EditScene t;
    std::vector<std::string> m_log;
    std::uint32_t m_stalePoints = 0;
    std::uint32_t m_staleGroups = 0;
    std::uint32_t m_staleFaces = 0;
    Vector m_lastDrag{}; // the copy drag's last grid point
    bool m_shortHistory = false;
    std::vector<std::string> m_objectFiles;
    std::vector<std::string> m_xFiles;
};

// --- sequences the walks found faults in, as fixed cases ---

struct Sequence {
    const char* name;
    bool imported = false; // the small model exported as .x and imported first (marker rows)
    std::vector<std::function<void(EditScene&)>> actions; // each one step
};

// Runs the actions one by one (a step each), then undoes them one by one (each undo gives the
// state before its step back), then redoes them (each redo gives the state after).
void RunSequence(const Sequence& sequence)
{
    SCOPED_TRACE(sequence.name);
    auto t = std::make_unique<EditScene>();
    t->Build();
    if (::testing::Test::HasFatalFailure())
        return;
    if (sequence.imported) {
        ASSERT_TRUE(t->editor.AutoFace(0, 1, false).ok());
        ASSERT_TRUE(ExportFinalMesh(t->Path("model.x"), *t->view.FinalMesh(), false));
        XImportImage image;
        ASSERT_TRUE(ReadXImport(t->Path("model.x"), image));
        ASSERT_TRUE(t->editor.ImportX(image));
    }
    const auto consistent = [&] {
        ExpectModelConsistent(t->model, *t->view.FinalMesh(), t->view.SceneRoot(), t->view.MarkerFrame(),
            t->host->m_points->m_list);
    };
    std::vector<State> states{ Shown(t->Capture()) };
    for (std::size_t k = 0; k < sequence.actions.size(); ++k) {
        SCOPED_TRACE("action " + std::to_string(k));
        const std::size_t position = t->editor.History().Position();
        sequence.actions[k](*t);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_EQ(t->editor.History().Position(), position + 1) << "one step";
        consistent();
        states.push_back(Shown(t->Capture()));
    }
    for (std::size_t k = sequence.actions.size(); k-- > 0;) {
        SCOPED_TRACE("undo of action " + std::to_string(k));
        ASSERT_TRUE(t->editor.Undo());
        EXPECT_TRUE(SameState(Shown(t->Capture()), states[k]));
        consistent();
    }
    for (std::size_t k = 0; k < sequence.actions.size(); ++k) {
        SCOPED_TRACE("redo of action " + std::to_string(k));
        ASSERT_TRUE(t->editor.Redo());
        EXPECT_TRUE(SameState(Shown(t->Capture()), states[k + 1]));
        consistent();
    }
}

TEST(EditSequences, UndoAndRedoWalkBackAndForthExactly)
{
    using Result = CEditController::EditResult;
    const auto autoFace = [](std::int32_t a, std::int32_t b, bool closed) {
        return [=](EditScene& t) { ASSERT_TRUE(t.editor.AutoFace(a, b, closed).ok()); };
    };
    const auto movePoint = [](std::uint32_t i, Vector p) {
        return [=](EditScene& t) { ASSERT_EQ(t.editor.SetPointCoordinates(i, p), Result::Done); };
    };
    const Sequence sequences[] = {
        // Setting the mesh's looks painted every face: the undo lost the faces' own looks.
        { "a one-sided run over faces of their own looks", false,
            { [](EditScene& t) { ASSERT_TRUE(t.editor.ChooseBackMaterial(1)); }, autoFace(0, 1, false),
                [](EditScene& t) { ASSERT_EQ(t.editor.SetFaceMaterial(0, true), FaceBuildStatus::Built); },
                [](EditScene& t) { t.editor.ClearBackMaterial(); }, autoFace(1, 0, false) } },
        // Generating normals renumbered the corners of the earlier faces in place: the undo of the
        // later run dropped them, and the redo of the earlier run put back faces naming normals
        // that were not there.
        { "runs whose normals renumber the earlier faces' corners", false,
            { autoFace(0, 1, false), [](EditScene& t) { ASSERT_TRUE(t.editor.ChooseFrontMaterial(1)); },
                [](EditScene& t) { ASSERT_EQ(t.editor.SetFaceMaterial(1, false), FaceBuildStatus::Built); },
                movePoint(1, { 3, -40, 25 }), movePoint(5, { -7, 9, -30 }), autoFace(1, 0, true),
                [](EditScene& t) { ASSERT_EQ(t.editor.SetFaceMaterial(2, false), FaceBuildStatus::Built); },
                movePoint(6, { 12, 4, 18 }), autoFace(0, 1, false) } },
        // An imported mesh has more normals than points: undoing a placement left its normal.
        { "placing on an imported model", true,
            { [](EditScene& t) { (void)t.editor.PressInView(300, 300, true); },
                [](EditScene& t) { (void)t.editor.PressInView(260, 320, true); },
                [](EditScene& t) { ASSERT_TRUE(t.editor.SetGroup(false)); },
                [](EditScene& t) { (void)t.editor.PressInView(300, 250, true); },
                [](EditScene& t) { (void)t.editor.PressInView(250, 240, true); },
                [](EditScene& t) { ASSERT_TRUE(t.editor.SetGroup(false)); },
                [](EditScene& t) { ASSERT_EQ(t.editor.DeletePoint(0), Result::Done); },
                [](EditScene& t) { t.editor.ReplaceMaterials({ Coloured("red", 255, 0, 0) }); },
                autoFace(0, 1, true) } },
    };
    for (const Sequence& sequence : sequences)
        RunSequence(sequence);
}

// The whole-model steps put the model back, not the edit mode or the point spacing chosen since
// (nor, in select mode, a pending group of the drawing); New sets them, so its undo puts them back.
TEST(EditSequences, UndoOfAWholeModelStepKeepsTheModeAndSpacingChosenSince)
{
    struct Case {
        const char* name;
        std::function<void(EditScene&)> step;
        bool putsBack = false;
    };
    const Case cases[] = {
        { "Delete of a point", [](EditScene& t) { ASSERT_EQ(t.editor.DeletePoint(2), CEditController::EditResult::Done); } },
        { "Set To Frame", [](EditScene& t) { ASSERT_TRUE(t.editor.SetToFrame()); } },
        { "Open",
            [](EditScene& t) {
                ASSERT_TRUE(SaveObjectFile(t.Path("m.qzm"), *t.view.FinalMesh(), t.model.materials,
                    t.model.faceMaterials, t.model.groupStore));
                ObjectFileImage image;
                ASSERT_TRUE(LoadObjectFile(t.Path("m.qzm"), image));
                ASSERT_TRUE(t.editor.ReplaceModel(image));
            } },
        { "New", [](EditScene& t) { t.editor.ResetModel(); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = std::make_unique<EditScene>();
        t->Build();
        if (::testing::Test::HasFatalFailure())
            return;
        (void)t->editor.PressInView(300, 300, true); // a pending member of the drawing
        const float spacingBefore = t->model.pointSpacing;
        c.step(*t);
        if (::testing::Test::HasFatalFailure())
            return;
        t->editor.SetEditMode(kEditSelect);
        t->editor.SetPointSpacing(2.5f, 40);
        for (const bool undo : { true, false }) {
            ASSERT_TRUE(undo ? t->editor.Undo() : t->editor.Redo());
            const bool back = c.putsBack && undo;
            EXPECT_EQ(t->model.editMode, back ? std::int32_t(kEditDraw) : std::int32_t(kEditSelect)) << undo;
            EXPECT_EQ(t->model.pointSpacing, back ? spacingBefore : 2.5f) << undo;
            if (!back)
                EXPECT_EQ(t->model.pendingCount(), 0u) << "select mode begins with no pending group";
        }
    }
}

// A redo puts its points back whatever the pending group holds now: a change of mode since emptied
// it and another drawing filled it up to its limit.
TEST(EditSequences, RedoOfAPlacementIsNotRefusedByAFullPendingGroup)
{
    auto t = std::make_unique<EditScene>();
    t->Build();
    if (::testing::Test::HasFatalFailure())
        return;
    t->editor.SetPointLimits(ModelStore::kMaxPoints, 3);
    for (const int x : { 80, 140, 200 })
        (void)t->editor.PressInView(x, 300, true);
    t->editor.SetEditMode(kEditSelect); // the pending group empties
    t->editor.SetEditMode(kEditDraw);
    for (const int x : { 80, 140, 200 })
        (void)t->editor.PressInView(x, 320, true);
    const State end = t->Capture();
    for (int k = 0; k < 6; ++k)
        ASSERT_TRUE(t->editor.Undo());
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(t->editor.Redo());
        ExpectModelConsistent(t->model, *t->view.FinalMesh(), t->view.SceneRoot(), t->view.MarkerFrame(),
            t->host->m_points->m_list);
    }
    EXPECT_TRUE(SameState(Kept(t->Capture()), Kept(end)));
    EXPECT_EQ(t->model.pendingCount(), 3u) << "as many members as the group may hold";
}

// The pages' choices follow the numbering across undo: Group 1 and 2 name the same groups after
// a Delete of a group is undone (they kept the numbers of after the Delete), and the points page
// forgets its row once the model is replaced.
TEST(EditSequences, PageChoicesFollowTheNumberingAcrossUndo)
{
    auto t = std::make_unique<EditScene>();
    t->Build();
    if (::testing::Test::HasFatalFailure())
        return;
    for (const int y : { 160, 280 }) {
        for (int k = 0; k < 3; ++k)
            (void)t->editor.PressInView(80 + 60 * k, y, true);
        ASSERT_TRUE(t->editor.SetGroup(false));
    }
    CGroupCtrl& groups = *t->host->m_groups;
    groups.m_group1 = 3;
    groups.m_group2 = 0;
    ASSERT_EQ(t->editor.DeleteGroup(1), CEditController::EditResult::Done);
    EXPECT_EQ(groups.m_group1, 2);
    EXPECT_EQ(groups.m_group2, 0);
    ASSERT_TRUE(t->editor.Undo());
    EXPECT_EQ(groups.m_group1, 3) << "the same group as before the Delete";
    EXPECT_EQ(groups.m_group2, 0);
    ASSERT_TRUE(t->editor.Redo());
    EXPECT_EQ(groups.m_group1, 2);

    CPointCtrl& points = *t->host->m_points;
    for (int column = 0; column < 4; ++column) // the main window gives the list its columns
        ui::InsertColumn(points.m_list, column, QStringLiteral("c"), 40);
    ui::SelectRow(points.m_list, 5);
    ASSERT_EQ(points.SelectedRow(), 5);
    ASSERT_EQ(t->editor.DeletePoint(2), CEditController::EditResult::Done);
    ui::SelectRow(points.m_list, 5);
    ASSERT_EQ(points.SelectedRow(), 5);
    ASSERT_TRUE(t->editor.Undo()); // the numbering before the Delete
    EXPECT_EQ(points.SelectedRow(), -1) << "row 5 is another point now";
}

std::vector<std::uint32_t> WalkSeeds()
{
    if (const std::uint32_t one = EnvNumber("VELMORA_WALK_SEED", 0))
        return { one };
    std::vector<std::uint32_t> seeds;
    for (std::uint32_t seed = 1; seed <= 16; ++seed)
        seeds.push_back(seed);
    const std::uint32_t more = EnvNumber("VELMORA_WALK_SEEDS", 0);
    for (std::uint32_t k = 0; k < more; ++k)
        seeds.push_back(1000 + k);
    return seeds;
}

class EditWalk : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(EditWalk, EveryStepKeepsTheModelWholeAndUndoesExactly)
{
    Walk walk(GetParam(), EnvNumber("VELMORA_WALK_STEPS", 300));
    walk.Run();
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditWalk, ::testing::ValuesIn(WalkSeeds()),
    [](const ::testing::TestParamInfo<std::uint32_t>& info) { return "seed" + std::to_string(info.param); });

} // namespace
