#pragma once

#include <QString>
#include <memory>

class QWidget;

// Message boxes and Yes/No questions. The program shows real boxes; tests install a scripted
// answerer and read back the texts shown.
class TDialogService {
public:
    virtual ~TDialogService() = default;
    enum class Icon { Information, Warning, Error, Question };
    // A modal box with a single OK button. With a parent it is shown above that window (which
    // may stay on top of every other window).
    virtual void ShowMessage(const QString& title, const QString& text, Icon icon,
                             QWidget* parent = nullptr) = 0;
    // A modal Yes/No question; true for Yes. The parent as for ShowMessage.
    virtual bool AskYesNo(const QString& title, const QString& text, QWidget* parent = nullptr) = 0;
};

// The process-wide dialog service (a QMessageBox one unless replaced).
TDialogService& Dialogs();
// Replaces the service (tests); nullptr restores the default. Returns the previous one (nullptr
// if the default was never used), ready to be put back.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);
