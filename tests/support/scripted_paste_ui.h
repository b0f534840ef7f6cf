/*
 * Stands in for the paste's dialogs: each question gets an answer set beforehand, and each call
 * except the cancel poll adds a prefixed line to one log. The workspace's change signals go into
 * that same log as "rebuild", so a test can check the order of prompts, progress and rebuilding
 * together. Set the answers and call ui() before the paste starts.
 */
#pragma once
#include "workspace/element_paste.h"
#include "workspace/library_workspace.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace kolmo::test {

// What the paste asked and showed, in order, with scripted answers.
class ScriptedUi : public ElementPasteUi {
public:
    QStringList log;
    bool confirm_answer = true;
    DuplicateChoice duplicate_answer = DuplicateChoice::Skip;
    // Three answers are possible: true, false, or an empty optional for no choice.
    std::optional<bool> guid_answer = false;
    std::function<bool(const QStringList& log)> cancel_when;   // sticky once true, as the dialog's flag
    bool cancel_pressed = false;

    // Destroying it drops the connections whose lambdas hold this object, so a workspace that
    // lives longer does not write to a dead log. As it is declared after log, it is destroyed
    // first.
    QObject context;   // what follows the workspace's signals goes with this script

    // The dialogs, and the rebuild the paste leaves to the workspace, which then signals.
    ElementPasteUi& ui(LibraryWorkspace& ws) {
        // Each call connects anew, so calling ui() twice on one workspace logs "rebuild" twice per
        // signal. Call it once per workspace.
        const auto rebuilt = [this] { log.append("rebuild"); };
        QObject::connect(&ws, &LibraryWorkspace::structure_changed, &context, rebuilt);
        QObject::connect(&ws, &LibraryWorkspace::elements_inserted, &context, rebuilt);
        QObject::connect(&ws, &LibraryWorkspace::elements_removed, &context, rebuilt);
        return *this;
    }
    // The log without progress ticks: open:3, value:1, label:x, close becomes open:3, close.
    QStringList boxes() const {
        QStringList out;
        for (const QString& l : log)
            if (!l.startsWith("value:") && !l.startsWith("label:"))
                out.append(l);
        return out;
    }

    void refuse(const QString& t) override { log.append("refuse:" + t); }
    bool confirm(const QString& t) override {
        log.append("confirm:" + t);
        return confirm_answer;
    }
    DuplicateChoice duplicates(const QString& t) override {
        log.append("duplicates:" + t);
        return duplicate_answer;
    }
    std::optional<bool> new_guids() override {
        log.append("guid?");
        return guid_answer;
    }
    void warning(const QString& title, const QString& t) override { log.append("warning:" + title + "|" + t); }
    void information(const QString& title, const QString& t) override { log.append("info:" + title + "|" + t); }
    void open_progress(int max) override { log.append("open:" + QString::number(max)); }
    void progress_value(int v) override { log.append("value:" + QString::number(v)); }
    void progress_label(const QString& l) override { log.append("label:" + l); }
    bool cancelled() override {
        // Once pressed, cancel_when is no longer asked. It sees the log so far, so a script can
        // cancel after a certain line, such as "value:2".
        cancel_pressed = cancel_pressed || (cancel_when && cancel_when(log));
        return cancel_pressed;
    }
    void close_progress() override { log.append("close"); }
};

} // namespace kolmo::test
