#pragma once

#include "support/dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

// A dialog service for tests: records every box and question and answers questions from a
// queue of scripted answers, then with a default answer.
class ScriptedDialogs final : public TDialogService {
public:
    struct Shown {
        bool question = false; // AskYesNo rather than ShowMessage
        Icon icon = Icon::Information;
        QString title;
        QString text;
        const QWidget* parent = nullptr;
    };

    void ShowMessage(const QString& title, const QString& text, Icon icon,
                     QWidget* parent = nullptr) override;
    bool AskYesNo(const QString& title, const QString& text, QWidget* parent = nullptr) override;

    // The next questions get these answers, in order; after them the default answer.
    void queueAnswer(bool yes) { m_answers.enqueue(yes); }
    void setDefaultAnswer(bool yes) { m_defaultAnswer = yes; }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    QList<Shown> m_shown;
    QQueue<bool> m_answers;
    bool m_defaultAnswer = true;
};

// Installs a ScriptedDialogs for its lifetime and puts the previous service back afterwards.
// The service belongs to the dialog registry; do not replace it while the guard lives.
class ScopedScriptedDialogs final {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
    ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;

    ScriptedDialogs& operator*() const { return *m_dialogs; }
    ScriptedDialogs* operator->() const { return m_dialogs; }

private:
    ScriptedDialogs* m_dialogs;
    std::unique_ptr<TDialogService> m_previous;
};
