/*
 * Records each dialog request and answers questions from the scripted queue, falling back to the
 * default once the queue is empty. The scoped guard swaps a ScriptedDialogs into the registry and
 * restores the previous service when it ends.
 */
#include "tests/common/scripted_dialogs.h"

void ScriptedDialogs::ShowMessage(const QString& title, const QString& text, Icon icon, QWidget* parent) {
    m_shown.append({false, icon, title, text, parent});
}

bool ScriptedDialogs::AskYesNo(const QString& title, const QString& text, QWidget* parent) {
    m_shown.append({true, Icon::Question, title, text, parent});
    return m_answers.isEmpty() ? m_defaultAnswer : m_answers.dequeue();
}

QStringList ScriptedDialogs::texts() const {
    QStringList result;
    for (const Shown& shown : m_shown)
        result.append(shown.text);
    return result;
}

ScopedScriptedDialogs::ScopedScriptedDialogs() {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer is taken before the unique_ptr moves into the registry, which owns the
    // object from then on.
    m_dialogs = dialogs.get();
    m_previous = SetDialogService(std::move(dialogs));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() {
    SetDialogService(std::move(m_previous));
}
