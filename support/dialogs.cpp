/*
 * Implements the process-wide dialog service: a QMessageBox default that is created on first use,
 * and one slot that tests can swap. Dialogs() and SetDialogService() share that slot through a
 * function-local static.
 */
#include "support/dialogs.h"

#include <QMessageBox>

namespace {

// The program's own boxes. Texts may carry the ERP's carriage returns as line breaks.
class TMessageBoxDialogs final : public TDialogService {
public:
    void ShowMessage(const QString& title, const QString& text, Icon icon, QWidget* parent) override {
        QMessageBox box(BoxIcon(icon), title, Displayed(text), QMessageBox::Ok, parent);
        box.exec();
    }

    bool AskYesNo(const QString& title, const QString& text, QWidget* parent) override {
        QMessageBox box(QMessageBox::Question, title, Displayed(text), QMessageBox::Yes | QMessageBox::No,
                        parent);
        // Yes is the default button, so pressing Enter answers Yes.
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }

private:
    static QMessageBox::Icon BoxIcon(Icon icon) {
        switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        }
        return QMessageBox::NoIcon;
    }

    // Replaces CRLF before lone CR; the other order would turn each CRLF into two line breaks.
    static QString Displayed(QString text) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return text;
    }
};

// A function-local static, so the slot exists from its first call whatever the static
// initialization order.
std::unique_ptr<TDialogService>& CurrentService() {
    static std::unique_ptr<TDialogService> service;
    return service;
}

} // namespace

TDialogService& Dialogs() {
    std::unique_ptr<TDialogService>& service = CurrentService();
    if (!service)
        service = std::make_unique<TMessageBoxDialogs>();
    return *service;
}

// Moving out first leaves the slot empty, so passing nullptr makes the next Dialogs() call build a
// fresh default.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
    std::unique_ptr<TDialogService> previous = std::move(CurrentService());
    CurrentService() = std::move(service);
    return previous;
}
