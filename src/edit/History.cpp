#include "edit/History.h"

#include <utility>

void EditHistory::Push(HistoryStep step)
{
    while (m_steps.size() > m_position) {
        m_bytes -= m_steps.back().bytes;
        m_steps.pop_back();
    }
    step.serial = m_nextSerial++;
    m_bytes += step.bytes;
    m_steps.push_back(std::move(step));
    m_position = m_steps.size();
    Trim();
}

HistoryStep* EditHistory::Latest()
{
    // Only a step at the position may grow: one undone is no longer the latest change.
    if (m_position == 0 || m_position != m_steps.size())
        return nullptr;
    return &m_steps.back();
}

void EditHistory::Grew(std::size_t addedBytes)
{
    if (m_steps.empty())
        return;
    m_steps.back().bytes += addedBytes;
    m_bytes += addedBytes;
    // A merged step changed the state again: its mark is a new one.
    m_steps.back().serial = m_nextSerial++;
    Trim();
}

HistoryStep* EditHistory::StepBack()
{
    if (!CanUndo())
        return nullptr;
    --m_position;
    return &m_steps[m_position];
}

HistoryStep* EditHistory::StepForward()
{
    if (!CanRedo())
        return nullptr;
    return &m_steps[m_position++];
}

void EditHistory::Clear()
{
    m_baseMark = PositionMark();
    m_steps.clear();
    m_position = 0;
    m_bytes = 0;
}

void EditHistory::SetLimits(std::size_t maxSteps, std::size_t maxBytes)
{
    m_maxSteps = maxSteps > 0 ? maxSteps : 1;
    m_maxBytes = maxBytes;
    Trim();
}

void EditHistory::Trim()
{
    // Only done steps go (an undone oldest step would leave the later ones without their base).
    while (m_steps.size() > 1 && m_position > 0 && (m_steps.size() > m_maxSteps || m_bytes > m_maxBytes)) {
        m_baseMark = m_steps.front().serial;
        m_bytes -= m_steps.front().bytes;
        m_steps.pop_front();
        --m_position;
    }
}
