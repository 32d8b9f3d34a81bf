#include "support/diversos.h"

#include "support/dialogs.h"
#include "support/languages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

bool IsLoneSurrogate(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// Appends text[i] to the body of a double-quoted script literal so that the literal gives it
// back exactly. Quotes, backslashes and line terminators (U+2028/U+2029 too) would end or break
// the literal; other control characters and lone surrogates would not survive the trip to the
// page as text; "</" would close an enclosing script element.
void AppendEscaped(QString& out, const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    const char16_t u = c.unicode();
    if (u == u'\\')
        out += u"\\\\";
    else if (u == u'"')
        out += u"\\\"";
    else if (u == u'\r')
        out += u"\\r";
    else if (u == u'\n')
        out += u"\\n";
    else if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029 || IsLoneSurrogate(text, i))
        out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    else if (u == u'/' && i > 0 && text.at(i - 1) == u'<')
        out += u"\\/";
    else
        out += c;
}

} // namespace

QString FrmConsole_JS_AlterVar(QString& PScript, QString PNomeVar, const QString& PValor) {
    if (PNomeVar.isEmpty())
        return PScript;
    if (!PNomeVar.contains(u'<'))
        PNomeVar.prepend(u'<');
    if (!PNomeVar.contains(u'>'))
        PNomeVar.append(u'>');
    // QString::replace scans once and never looks at what it inserted.
    PScript.replace(PNomeVar, PValor, Qt::CaseInsensitive);
    return PScript;
}

QString CaractersWeb(const QString& vText) {
    // The ERP's replacements, in their order (the order matters: "<br>" made from a line feed
    // is turned into backslash-n further down).
    QString s = vText;
    s.replace(u"\r\n"_s, u"\\n"_s);
    s.remove(u'\r');
    s.replace(u'"', u"\\\""_s);
    s.replace(u'\n', u"<br>"_s);
    s.remove(u"\\r"_s);
    s.replace(u"<br>"_s, u" \\n"_s);
    s.replace(u"<br />"_s, u" \\n"_s);
    s.replace(u"<br/>"_s, u" \\n"_s);

    // Backslash-n (the ERP's line break) and backslash-quote (made above; every quote has one)
    // are the only escapes the literal may hold. Everything else is the text's own and must
    // come back as written.
    QString out;
    out.reserve(s.size() + s.size() / 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool keptEscape =
            s.at(i) == u'\\' && i + 1 < s.size() && (s.at(i + 1) == u'n' || s.at(i + 1) == u'"');
        if (keptEscape) {
            out += s.at(i);
            out += s.at(++i);
        } else {
            AppendEscaped(out, s, i);
        }
    }
    return out;
}

QString JsStringLiteralBody(const QString& value) {
    QString out;
    out.reserve(value.size() + value.size() / 8);
    for (qsizetype i = 0; i < value.size(); ++i)
        AppendEscaped(out, value, i);
    return out;
}

QString StrExtFile_Base64Type(const QString& PFileName) {
    const qsizetype dot = PFileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(PFileName.lastIndexOf(u'/'), PFileName.lastIndexOf(u'\\'));
    const QString ext = dot > slash ? PFileName.mid(dot + 1, 50).toLower() : QString();

    static const std::array<std::pair<const char16_t*, const char16_t*>, 5> fixed = {{
        {u"mp4", u"data:application/mp4;base64,"},
        {u"mp3", u"data:audio/mp3;base64,"},
        {u"ogg", u"data:audio/ogg;base64,"},
        {u"avi", u"data:video/avi;base64,"},
        {u"mpeg", u"data:video/mpeg;base64,"},
    }};
    for (const auto& [name, header] : fixed) {
        if (ext == QStringView(name))
            return QString::fromUtf16(header);
    }

    // A substring test, as the ERP always did it: "f" or "jpe" count as images.
    const auto matches = [&ext](const char16_t* name) {
        return !ext.isEmpty() && QStringView(name).contains(ext);
    };
    static const std::array<const char16_t*, 7> images = {u"f_jpg", u"f_jpeg", u"f_tif", u"f_ico",
                                                          u"f_bmp", u"f_png",  u"f_raw"};
    QString kind = u"application"_s;
    if (std::any_of(images.begin(), images.end(), matches))
        kind = u"image"_s;
    else if (matches(u"f_mp3"))
        kind = u"audio"_s;
    return u"data:"_s + kind + u'/' + ext + u";base64,"_s;
}

namespace {

// "4.0.3" -> 400000300: each component padded on the right and cut to Versao0porCasas places.
qint64 VersionNumber(QString version) {
    version.replace(u',', u'.');
    QString digits;
    for (const QString& piece : version.split(u'.', Qt::SkipEmptyParts))
        digits += (piece + u"00000000"_s).left(Versao0porCasas);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

bool VerificaCompatibilidadeVersao(const QString& PVersaoExterna, const QString& PversaoInterna) {
    return VersionNumber(PversaoInterna) >= VersionNumber(PVersaoExterna);
}

TTypeHeader StrToTypeHeader(const QString& PText) {
    const QString text = PText.trimmed().toLower();
    if (text.isEmpty())
        return Th_None;
    for (int i = 0; i <= LmaxCount; ++i) {
        const auto value = static_cast<TTypeHeader>(i);
        if (TypeHeaderName(value).toLower().mid(3, 50) == text) {
            if (value != Th_None)
                return value;
            break;
        }
    }
    for (int i = 0; i <= LmaxCount; ++i) {
        const auto value = static_cast<TTypeHeader>(i);
        if (TypeHeaderName(value).toLower().contains(text))
            return value;
    }
    return Th_None;
}

void SleepNoFreeze(unsigned PTimeOut) {
    // All state is local, so a handler run inside the wait may wait again.
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    int count = 0;
    do {
        ++count;
        QThread::msleep(1);
        if (count > 10) {
            count = 0;
            QCoreApplication::processEvents();
        }
    } while (clock.elapsed() < qint64(PTimeOut));
}

QString PrettyJSON(const QString& JsonString) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(JsonString.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("Invalid JSON: " + error.errorString().toStdString());
    if (!document.isObject())
        throw std::runtime_error("JSON text is not an object");
    QByteArray text = document.toJson(QJsonDocument::Indented);
    if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromUtf8(text);
}

QString TrazApenasNumeros(const QString& PValor) {
    QString digits;
    for (const QChar c : PValor) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

void WarningDesenv(const QString& Pvalor) {
    Dialogs().ShowMessage(QCoreApplication::applicationName(), Txt(Txt_Developer_Notice) + u'\r' + Pvalor,
                          TDialogService::Icon::Warning);
}

namespace {

std::atomic<const TEngineLogTarget*> g_logTarget{nullptr};

QByteArray ToAscii(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? char(c.unicode()) : '?';
    return bytes;
}

void AppendEntry(const TEngineLogTarget& target, const QString& Pvalor, const QString& PCab) {
    const QString dir = target.LogConsole();
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale c = QLocale::c();
    const QString fileName = dir + u"ConsoleMessage"_s + c.toString(now, u"yyMMdd_HH"_s) + u".log"_s;
    if (!target.LogConsoleActive() || dir.isEmpty())
        return;

    const QString stamp = c.toString(now, u"dd/MM/yy HH:mm:ss"_s);
    const QString heading =
        PCab.isEmpty() ? u'[' + stamp + u"]  "_s : u'[' + stamp + u" - "_s + PCab + u"]  \r\n"_s;
    // Console entries get an empty line of their own in front, to stand out in the file.
    const QString separator = PCab == u"CONSOLE"_s ? u"\r\n"_s : QString();

    // One lock so that entries from different threads never interleave inside the file.
    static QMutex lock;
    const QMutexLocker locker(&lock);
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(ToAscii(separator + u"\r\n"_s + heading + Pvalor));
}

} // namespace

void SetEngineLogTarget(const TEngineLogTarget* target) {
    g_logTarget.store(target);
}

const TEngineLogTarget* EngineLogTarget() {
    return g_logTarget.load();
}

void LogAdd(const QString& Pvalor, const QString& PCab) {
    // Logging must never disturb its caller, whatever goes wrong.
    try {
        if (const TEngineLogTarget* target = EngineLogTarget())
            AppendEntry(*target, Pvalor, PCab);
    } catch (...) {
    }
}
