// A modal responder for tests: answers from queues set up beforehand and records every call.
// Unscripted questions get a safe default (message box: IDCANCEL for questions, IDOK otherwise;
// file and colour dialogs: cancelled).
#pragma once

#include "platform/ui/Modal.h"

#include <QColor>
#include <deque>
#include <vector>

namespace ui {

class ScriptedResponder final : public ModalResponder {
public:
    ScriptedResponder() { m_previous = SetModalResponder(this); }
    ~ScriptedResponder() override { SetModalResponder(m_previous); }
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    std::deque<int> messageAnswers;
    std::deque<std::optional<QString>> fileAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    // The filter each chosen file comes with (the call's own when none is queued).
    std::deque<int> filterAnswers;

    std::vector<MessageBoxCall> messages;
    std::vector<FileDialogCall> files;
    std::vector<ColorDialogCall> colors;
    std::vector<QString> debugLines;

    int messageBox(const MessageBoxCall& call) override
    {
        messages.push_back(call);
        if (!messageAnswers.empty()) {
            const int answer = messageAnswers.front();
            messageAnswers.pop_front();
            return answer;
        }
        return (call.type & 0xF) == MB_OK ? IDOK : IDCANCEL;
    }

    std::optional<QString> fileDialog(const FileDialogCall& call) override
    {
        files.push_back(call);
        return takeFront(fileAnswers);
    }

    std::optional<FileChoice> chooseFile(const FileDialogCall& call) override
    {
        std::optional<QString> path = fileDialog(call);
        int filter = call.filterIndex;
        if (!filterAnswers.empty()) {
            filter = filterAnswers.front();
            filterAnswers.pop_front();
        }
        if (!path)
            return std::nullopt;
        return FileChoice{*path, filter};
    }

    std::optional<QColor> colorDialog(const ColorDialogCall& call) override
    {
        colors.push_back(call);
        return takeFront(colorAnswers);
    }

    void debugOutput(const QString& line) override { debugLines.push_back(line); }

    // Progress windows: each one shown, every share it was told, and the share from which
    // Cancel is pressed (never when unset).
    std::vector<ProgressCall> progressWindows;
    std::vector<double> progressSteps;
    std::optional<double> cancelProgressAt;

    std::unique_ptr<ProgressWindow> progressWindow(const ProgressCall& call) override
    {
        progressWindows.push_back(call);
        return std::make_unique<Progress>(*this);
    }

private:
    class Progress final : public ProgressWindow {
    public:
        explicit Progress(ScriptedResponder& owner) : m_owner(owner) {}
        bool step(double done) override
        {
            m_owner.progressSteps.push_back(done);
            m_cancelled = m_cancelled || (m_owner.cancelProgressAt && done >= *m_owner.cancelProgressAt);
            return !m_cancelled;
        }

    private:
        ScriptedResponder& m_owner;
        bool m_cancelled = false;
    };

    template <typename T>
    static std::optional<T> takeFront(std::deque<std::optional<T>>& queue)
    {
        if (queue.empty())
            return std::nullopt;
        std::optional<T> answer = queue.front();
        queue.pop_front();
        return answer;
    }

    ModalResponder* m_previous = nullptr;
};

} // namespace ui
