#pragma once

#include <QString>
#include <QUrl>

// Writes the two settings files a `mensora` under test reads from its data folder: dispatching
// on at the given interval, and the simulator at `simBase` as the chat page and the script's source.
// False when a file could not be written.
bool WriteMensoraSettings(const QString& home, const QUrl& simBase, int interval, bool keepChats = false);
