// The history's bookkeeping without a model: the position, the bounds (oldest steps go first) and
// the saved mark that IsModified compares with.
#include "edit/History.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Steps that log what they do, holding `bytes` each.
struct Log {
    std::vector<std::string> ran;
    HistoryStep Step(const std::string& name, std::size_t bytes = 10)
    {
        HistoryStep step;
        step.name = name;
        step.bytes = bytes;
        step.undo = [this, name] { ran.push_back("undo " + name); };
        step.redo = [this, name] { ran.push_back("redo " + name); };
        return step;
    }
};

void Take(HistoryStep* step, bool undo)
{
    ASSERT_NE(step, nullptr);
    (undo ? step->undo : step->redo)();
}

TEST(EditHistory, UndoesAndRedoesInOrderAndANewStepDropsTheUndone)
{
    Log log;
    EditHistory history;
    history.Push(log.Step("a"));
    history.Push(log.Step("b"));
    Take(history.StepBack(), true);
    EXPECT_EQ(history.NextRedo()->name, "b");
    EXPECT_EQ(history.NextUndo()->name, "a");
    history.Push(log.Step("c")); // b is gone
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Count(), 2u);
    Take(history.StepBack(), true);
    Take(history.StepBack(), true);
    EXPECT_EQ(history.StepBack(), nullptr);
    Take(history.StepForward(), false);
    EXPECT_EQ(log.ran, (std::vector<std::string>{ "undo b", "undo c", "undo a", "redo a" }));
    EXPECT_EQ(history.Bytes(), 20u);
}

TEST(EditHistory, BoundsDropTheOldestStepsFirst)
{
    Log log;
    EditHistory history;
    history.SetLimits(3, 1000);
    for (const char* name : { "a", "b", "c", "d" })
        history.Push(log.Step(name));
    EXPECT_EQ(history.Count(), 3u);
    history.SetLimits(10, 25); // two steps of 10 bytes fit
    EXPECT_EQ(history.Count(), 2u);
    EXPECT_EQ(history.Bytes(), 20u);
    Take(history.StepBack(), true);
    Take(history.StepBack(), true);
    EXPECT_FALSE(history.CanUndo()) << "a and b went";
    // A step bigger than the bound stays alone: the newest step always stays.
    history.Push(log.Step("huge", 100));
    EXPECT_EQ(history.Count(), 1u);
    EXPECT_EQ(history.NextUndo()->name, "huge");
    EXPECT_GE(EditHistory::kDefaultMaxSteps, 200u);
}

TEST(EditHistory, ModifiedFollowsThePositionAgainstTheSavedOne)
{
    Log log;
    EditHistory history;
    EXPECT_FALSE(history.IsModified());
    history.Push(log.Step("a"));
    EXPECT_TRUE(history.IsModified());
    history.MarkSaved();
    EXPECT_FALSE(history.IsModified());
    history.Push(log.Step("b"));
    EXPECT_TRUE(history.IsModified());
    Take(history.StepBack(), true);
    EXPECT_FALSE(history.IsModified()) << "back at the saved position";
    Take(history.StepBack(), true);
    EXPECT_TRUE(history.IsModified());
    Take(history.StepForward(), false);
    EXPECT_FALSE(history.IsModified());

    // A change that merges into the saved step changes the state again.
    EXPECT_EQ(history.Latest(), nullptr) << "b is undone: a is not the latest change";
    history.Push(log.Step("c"));
    history.MarkSaved();
    ASSERT_NE(history.Latest(), nullptr);
    history.Grew(4);
    EXPECT_TRUE(history.IsModified());

    // Saved before a step that is then dropped off the old end: the saved state cannot be
    // reached again, so undoing all that is left still leaves it modified.
    EditHistory bounded;
    bounded.SetLimits(2, 1000);
    bounded.MarkSaved();
    for (const char* name : { "x", "y", "z" }) // x goes
        bounded.Push(log.Step(name));
    Take(bounded.StepBack(), true);
    Take(bounded.StepBack(), true);
    EXPECT_FALSE(bounded.CanUndo());
    EXPECT_TRUE(bounded.IsModified());
    // Saved after the dropped step: that state is where undoing all that is left ends.
    bounded.MarkSaved();
    Take(bounded.StepForward(), false);
    EXPECT_TRUE(bounded.IsModified());
    Take(bounded.StepBack(), true);
    EXPECT_FALSE(bounded.IsModified());
}

} // namespace
