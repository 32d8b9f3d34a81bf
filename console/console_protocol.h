#pragma once

#include "console/classes.h"
#include "support/constant.h"

#include <QString>

#include <memory>

class TConsoleOwner;

// The return channel from the page: which console lines are taken, how the answer's name picks
// a header, which record its payload becomes, and what is handed on to the engine. Pure logic
// over the console state it is given, so it runs with a real console or a test's stand-in.

// The two answers that are dropped before any logging: an empty unread list and an empty result.
inline constexpr char ConsoleEmptyUnreadLine[] = R"({"name":"getUnreadMessages","result":"{\"result\":[]}"})";
inline constexpr char ConsoleEmptyResult[] = R"({"result":[]})";

// Log headings of the console traffic.
inline constexpr char ConsoleLogHeading[] = "CONSOLE";
inline constexpr char ConsoleLogIgnoredHeading[] = "CONSOLE IGNORADO";

// The console state and actions the protocol uses.
class TConsoleProtocolHost {
public:
    virtual ~TConsoleProtocolHost() = default;

    // SendNotificationCenterDirect: records the header as the current one, calls the
    // notification callback (if assigned) with an empty text.
    virtual void Notify(TTypeHeader PValor, TJsonRecord* PSender) = 0;
    // The notification callback itself, without the extra steps of Notify.
    virtual bool HasNotificationCenter() const = 0;
    virtual void CallBack(TTypeHeader PTypeHeader, const QString& PValue, TJsonRecord* PReturnClass) = 0;

    // FChatList: the console keeps the last chat list, releasing the previous one.
    virtual void SetChatList(std::unique_ptr<TChatList> value) = 0;
    // FgettingChats := false.
    virtual void ClearGettingChats() = 0;

    virtual void HideQrCodeForm() = 0;
    virtual void ProcessQrCode(TClassPadrao* pClass) = 0;
    // The page reported the login lost: both console timers off, browser callbacks detached.
    virtual void StopTimers() = 0;
    virtual void ResetEvents() = 0;
};

// The browser's console-message callback: filter, log, decode the envelope, handle it. Never
// throws: a failing action is logged under "ERROR" and ends the handling of that line. owner
// may be null (the events it raises directly are then skipped).
void Chromium1ConsoleMessage(const QString& message, TConsoleOwner* owner, TConsoleProtocolHost& console);

// Handles one decoded envelope. Errors of the actions (an application's event handler, for
// instance) reach the caller; every record built here is released in any case.
void ExecuteCommandConsole(const TResponseConsoleMessage& PResponse, TConsoleOwner* owner,
                           TConsoleProtocolHost& console);
