#pragma once

#include "support/constant.h"

#include <QString>

// Text, file and JSON helpers shared by the engine, the console and the records.

// Replaces every "<#NAME#>" placeholder (PNomeVar given as "#NAME#", any letter case) in
// PScript by PValor, in one left-to-right pass, and returns the updated script. The value goes
// in verbatim. An empty name leaves the script alone (and returns it unchanged).
QString FrmConsole_JS_AlterVar(QString& PScript, QString PNomeVar, const QString& PValor);

// Escapes a message text for a double-quoted JavaScript literal, keeping the ERP's
// backslash-n line breaks: line breaks and HTML break tags become backslash-n, quotes are
// escaped. Any other backslash, control character or line separator is escaped too, so the
// result can never end or break out of the literal it is placed in.
QString CaractersWeb(const QString& vText);

// Makes any value safe inside a double-quoted JavaScript literal: the literal evaluates to
// exactly the given text (ids, names, links placed in command scripts).
QString JsStringLiteralBody(const QString& value);

// "data:<kind>/<ext>;base64," for a file name.
QString StrExtFile_Base64Type(const QString& PFileName);

// True when PversaoInterna is at least PVersaoExterna; unreadable versions count as 0.
bool VerificaCompatibilidadeVersao(const QString& PVersaoExterna, const QString& PversaoInterna);

// Maps a console message name to its header (exact name first, then partial), Th_None if none.
TTypeHeader StrToTypeHeader(const QString& PText);

// Waits PTimeOut milliseconds (at least one) while the event loop keeps running: timers and
// posted events run inside the wait, so callers must tolerate re-entry.
void SleepNoFreeze(unsigned PTimeOut);

// The JSON object re-serialised with indentation; throws std::runtime_error if not an object.
QString PrettyJSON(const QString& JsonString);

// The ASCII digits of the text, in order.
QString TrazApenasNumeros(const QString& PValor);

// A modal developer warning through the dialog service.
void WarningDesenv(const QString& Pvalor);

// Where the engine log goes; the browser runtime configuration registers itself as the one
// target while it exists. Without a target LogAdd writes nothing.
class TEngineLogTarget {
public:
    virtual ~TEngineLogTarget() = default;
    virtual QString LogConsole() const = 0; // ends with a path separator, or empty
    virtual bool LogConsoleActive() const = 0;
};
// Registers the target (nullptr unregisters it). The target must outlive its registration.
void SetEngineLogTarget(const TEngineLogTarget* target);
const TEngineLogTarget* EngineLogTarget();

// Appends one entry to the current hour's engine log; never fails.
void LogAdd(const QString& Pvalor, const QString& PCab = QString());
