/*
 * Builds the notification callback, which appends each header it receives to Notifications.
 */
#include "tests/console/fake_owner.h"

TNotificationCenter FakeOwner::NotificationCenter() {
    return [this](TTypeHeader header, const QString&, TJsonRecord*) { Notifications << header; };
}
