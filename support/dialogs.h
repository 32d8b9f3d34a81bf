#pragma once

#include <QString>
#include <memory>

// Message boxes and Yes/No questions. The program shows real boxes; tests install a scripted
// answerer and read back the texts shown.
class TDialogService {
public:
    virtual ~TDialogService() = default;
    enum class Icon { Information, Warning, Error, Question };
    // A modal box with a single OK button.
    virtual void ShowMessage(const QString& title, const QString& text, Icon icon) = 0;
    // A modal Yes/No question; true for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text) = 0;
};

// The process-wide dialog service (a QMessageBox one unless replaced).
TDialogService& Dialogs();
// Replaces the service (tests); nullptr restores the default. Returns the previous one (nullptr
// if the default was never used), ready to be put back.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);
