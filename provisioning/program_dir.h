#pragma once

#include <QString>

// The program's directory, where its settings, logs, script and attachments live: the
// environment variable MENSORA_HOME when set (an installed program or a test keeps its files
// elsewhere), otherwise the running executable's folder. Always ends with '/'.
QString ProgramDirectory();

// Full path of the running executable.
QString ProgramFilePath();
