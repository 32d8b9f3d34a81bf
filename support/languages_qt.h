#pragma once

#include "support/constant.h"

// Qt's own texts (standard buttons, file and input dialogs) in the program's language, from
// Qt's translations folder; English leaves Qt's built-in texts. Languages without texts of
// their own (Farsi) get the Portuguese ones, as the message catalogue does. Acts only on the
// application's thread once the application object exists; false when nothing was loaded
// for a language that needs it.
bool InstallQtTranslations(TLanguageInject PLanguage);
