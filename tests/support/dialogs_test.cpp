/*
 * Tests check the default dialog service returned by Dialogs() against real QMessageBox instances,
 * and also the scripted replacement used by other tests. The boxes are modal, so each test first
 * schedules OnNextBox, which answers the box from the event loop the box itself runs.
 * ScopedScriptedDialogs replaces Dialogs() for its scope and restores the previous service
 * afterwards.
 */
#include "support/dialogs.h"

#include "tests/common/qt_printers.h"
#include "tests/common/scripted_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs `act` on the message box as soon as it is shown (it is modal: the call only returns once
// the box is closed).
void OnNextBox(QObject* context, const std::function<void(QMessageBox&)>& act) {
    // Retries with zero-delay timers until a QMessageBox is the active modal widget, then acts on
    // it once. Tying each timer to the context object stops the retries once that object is
    // destroyed.
    QTimer::singleShot(0, context, [context, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            act(*box);
        else
            OnNextBox(context, act);
    });
}

TEST(DefaultDialogs, MessageBoxHasOneOkButtonAndShowsCarriageReturnsAsLineBreaks) {
    QObject context;
    QString shownText;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    OnNextBox(&context, [&](QMessageBox& box) {
        shownText = box.text();
        icon = box.icon();
        for (QAbstractButton* button : box.buttons())
            buttons.append(box.standardButton(button));
        box.button(QMessageBox::Ok)->click();
    });
    // The service turns '\r' into a line break in the shown text and maps the Error icon to
    // QMessageBox::Critical.
    Dialogs().ShowMessage(u"Mensora"_s, u"first\rsecond"_s, TDialogService::Icon::Error);
    EXPECT_EQ(shownText, u"first\nsecond"_s);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

TEST(DefaultDialogs, QuestionAnswersYesOrNo) {
    QObject context;
    // The same context serves both rounds; clicking Yes must return true and clicking No must
    // return false.
    for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
        OnNextBox(&context, [button](QMessageBox& box) { box.button(button)->click(); });
        EXPECT_EQ(Dialogs().AskYesNo(u"Mensora"_s, u"Close?"_s), button == QMessageBox::Yes);
    }
}

// A box given a parent opens above it: a window that stays on top would hide a parentless one.
TEST(DefaultDialogs, BoxesOpenAboveTheirParent) {
    QObject context;
    QWidget parent;
    parent.show();
    QList<QWidget*> parents;
    OnNextBox(&context, [&](QMessageBox& box) {
        parents << box.parentWidget();
        box.button(QMessageBox::Yes)->click();
    });
    // Both the question and the message must receive the given widget as parent.
    EXPECT_TRUE(Dialogs().AskYesNo(u"Mensora"_s, u"Apply?"_s, &parent));
    OnNextBox(&context, [&](QMessageBox& box) {
        parents << box.parentWidget();
        box.button(QMessageBox::Ok)->click();
    });
    Dialogs().ShowMessage(u"Mensora"_s, u"Refused"_s, TDialogService::Icon::Warning, &parent);
    EXPECT_EQ(parents, (QList<QWidget*>{&parent, &parent}));
}

// The three queued answers are used in order, then the default false serves the fourth question.
// ShowMessage takes nothing from the queue, but its text is recorded first and flagged as not a
// question.
TEST(ScriptedDialogs, RecordsTextsAnswersFromItsQueueAndRestoresThePrevious) {
    TDialogService* before = &Dialogs();
    {
        const ScopedScriptedDialogs dialogs;
        EXPECT_EQ(&Dialogs(), &*dialogs);
        dialogs->setDefaultAnswer(false);
        dialogs->queueAnswer(true);
        dialogs->queueAnswer(false);
        dialogs->queueAnswer(true);
        Dialogs().ShowMessage(u"t"_s, u"note"_s, TDialogService::Icon::Information);
        const bool answers[] = {Dialogs().AskYesNo(u"t"_s, u"q1"_s), Dialogs().AskYesNo(u"t"_s, u"q2"_s),
                                Dialogs().AskYesNo(u"t"_s, u"q3"_s), Dialogs().AskYesNo(u"t"_s, u"q4"_s)};
        EXPECT_EQ(std::vector<bool>(std::begin(answers), std::end(answers)),
                  (std::vector<bool>{true, false, true, false}));
        EXPECT_EQ(dialogs->texts(), (QStringList{u"note"_s, u"q1"_s, u"q2"_s, u"q3"_s, u"q4"_s}));
        EXPECT_FALSE(dialogs->shown().first().question);
        EXPECT_TRUE(dialogs->shown().last().question);
    }
    EXPECT_EQ(&Dialogs(), before);
}

} // namespace
