#include "engine/frm_shutdown.h"

#include "support/languages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The title bar shows the whole title beside the window's icon and three buttons (each about
// two text lines wide), and the label its whole message, in every language.
TEST(FrmShutdown, ShowsItsTitleAndMessageWholeInEveryLanguage) {
    for (TLanguageInject language : {TL_Portugues_BR, TL_English, TL_Espanol, TL_Farsi}) {
        SCOPED_TRACE(int(language));
        TTranslatorInject().SetTranslator(language);
        TFrmShutdown window([] { return true; });
        window.show();
        const QFontMetrics title(QApplication::font());
        EXPECT_GE(window.width(), title.horizontalAdvance(window.windowTitle()) + 8 * title.height());
        const auto* label = window.findChild<QLabel*>(QStringLiteral("Lbl_Finishing"));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
    TTranslatorInject().SetTranslator(TL_Portugues_BR);
}

} // namespace
