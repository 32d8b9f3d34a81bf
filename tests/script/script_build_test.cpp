#include "provisioning/inject_js.h"
#include "tests/script/script_page.h"

#include <gtest/gtest.h>

// The scripts the build joins are accepted by the host's own validation (header, markers,
// length), so a fresh build's js.abr is usable as it is.
TEST(ScriptBuild, BothJoinedScriptsPassTheHostsValidation) {
    for (const QString& name : {QStringLiteral("js.abr"), QStringLiteral("js-adapter.abr")}) {
        SCOPED_TRACE(name.toStdString());
        const QString text = BuiltScript(name);
        ASSERT_FALSE(text.isEmpty()) << "build the target injected_script first";
        ZAvozizJS js(nullptr);
        EXPECT_TRUE(js.ValidaJs(text.split(u'\n')));
        EXPECT_FALSE(js.InjectJSDefine().Version_JS().isEmpty());
    }
}
