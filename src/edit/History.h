// The edit history: the steps a user can take back and do again, oldest first, and the position
// between the done and the undone ones. A step knows how to undo and redo itself (closures the
// edit controller makes over the data the step keeps), its name for the Edit menu, the bytes it
// holds, and a merge key: the controller lets a new change join the latest step when both carry
// the same non-zero key (a drag trail, a run of nudges of one point, repeated presses of one key).
// The history is bounded by a step count and by the bytes its steps hold; the oldest steps are
// dropped first. It knows nothing of the model: it only keeps and orders the steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

enum class StepKind {
    Other,
    FaceRun,   // Auto Face or Set As Face
    Placement, // points placed by clicks, a drag trail or a mirrored pair
    Move,      // points moved: nudge, Set, the rotate and scale keys
};

struct HistoryStep {
    std::string name;
    StepKind kind = StepKind::Other;
    std::uint64_t mergeKey = 0;
    // Approximate bytes the step holds (its data, not the scene objects it shares).
    std::size_t bytes = 0;
    std::function<void()> undo;
    std::function<void()> redo;
    // The step's own data, for the controller to extend when a change merges into it.
    std::shared_ptr<void> data;
    // Given by the history: the position mark the saved state is compared with.
    std::uint64_t serial = 0;
};

class EditHistory {
public:
    static constexpr std::size_t kDefaultMaxSteps = 1000;
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{256} << 20;

    // Adds a done step: the undone steps beyond the position are dropped, then the oldest steps
    // while the bounds are exceeded (the newest step always stays).
    void Push(HistoryStep step);
    // The latest done step, for merging (null when there is none); call Grew after extending it.
    HistoryStep* Latest();
    void Grew(std::size_t addedBytes);

    bool CanUndo() const { return m_position > 0; }
    bool CanRedo() const { return m_position < m_steps.size(); }
    const HistoryStep* NextUndo() const { return CanUndo() ? &m_steps[m_position - 1] : nullptr; }
    const HistoryStep* NextRedo() const { return CanRedo() ? &m_steps[m_position] : nullptr; }
    // Move the position one step and return the step to run (its undo or redo), or null.
    HistoryStep* StepBack();
    HistoryStep* StepForward();

    // True while the position differs from the one MarkSaved recorded.
    bool IsModified() const { return PositionMark() != m_savedMark; }
    void MarkSaved() { m_savedMark = PositionMark(); }
    // The saved mark itself, for a step that replaces the whole work to put back with it.
    std::uint64_t SavedMark() const { return m_savedMark; }
    void SetSavedMark(std::uint64_t mark) { m_savedMark = mark; }
    // Forgets every step; the saved mark stays meaningful (the state is modified unless it was
    // saved at this very position).
    void Clear();

    void SetLimits(std::size_t maxSteps, std::size_t maxBytes);
    std::size_t MaxSteps() const { return m_maxSteps; }
    std::size_t MaxBytes() const { return m_maxBytes; }
    std::size_t Count() const { return m_steps.size(); }
    std::size_t Position() const { return m_position; }
    std::size_t Bytes() const { return m_bytes; }

private:
    void Trim();
    std::uint64_t PositionMark() const { return m_position > 0 ? m_steps[m_position - 1].serial : m_baseMark; }

    std::deque<HistoryStep> m_steps;
    std::size_t m_position = 0;
    std::size_t m_bytes = 0;
    std::size_t m_maxSteps = kDefaultMaxSteps;
    std::size_t m_maxBytes = kDefaultMaxBytes;
    std::uint64_t m_nextSerial = 1;
    // The mark of the state before the oldest kept step (that of the last dropped step).
    std::uint64_t m_baseMark = 0;
    std::uint64_t m_savedMark = 0;
};
