#pragma once

#include <QByteArray>
#include <QString>

namespace chatsim {

// A PNG profile picture derived from the seed (a symmetric block pattern in a colour of
// its own), so each address always gets the same picture.
QByteArray avatarPng(const QString& seed);

} // namespace chatsim
