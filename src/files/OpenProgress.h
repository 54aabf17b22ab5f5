// How far a long open has come, and whether to go on. The window that shows it lives far above;
// the readers and the builders below only call back. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <functional>

// Called with the share of the whole open done so far (0 to 1); false asks the open to stop.
using OpenProgressReport = std::function<bool(double done)>;

// Where the stages of an open end, as shares of the whole: reading the file, parsing it, building
// the mesh, making the point markers; what is left puts the model in (and cannot be stopped).
inline constexpr double kOpenRead = 0.05;
inline constexpr double kOpenParsed = 0.4;
inline constexpr double kOpenBuilt = 0.7;
inline constexpr double kOpenMarked = 0.95;

// One stage of an open: the part of the whole from `first` to `last`, in `count` steps.
class OpenStage {
public:
    OpenStage(const OpenProgressReport* report, double first, double last, std::size_t count = 1)
        : m_report(report && *report ? report : nullptr), m_first(first), m_last(last), m_count(count ? count : 1)
    {
    }

    // Step `i` of the stage is reached. Asks only every few thousand steps, so that a loop over
    // a million vertices pays nothing for it. False once the open is to stop.
    bool At(std::size_t i)
    {
        if (!m_report || (i & kEvery) != 0)
            return m_goOn;
        return Ask(m_first + (m_last - m_first) * static_cast<double>(i) / static_cast<double>(m_count));
    }
    // The stage is done.
    bool Done() { return m_report ? Ask(m_last) : m_goOn; }
    bool Stopped() const { return !m_goOn; }

private:
    static constexpr std::size_t kEvery = 0x3FFF;
    bool Ask(double done)
    {
        if (m_goOn)
            m_goOn = (*m_report)(done);
        return m_goOn;
    }

    const OpenProgressReport* m_report;
    double m_first;
    double m_last;
    std::size_t m_count;
    bool m_goOn = true;
};
