#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Where a script load takes its file from.
enum TFormaUpdate { Tup_Local, Tup_Web };

// The engine's internal-error channel (sender, error text, additional information).
using TOnErroInternal = std::function<void(QObject* Sender, const QString& PError, const QString& PInfoAdc)>;

// Values read from the injected script's two header lines.
class ZAvozizJSDefine final {
public:
    QString Version_JS() const { return FVersion_JS; }
    QString Version_ZAvozizMin() const { return FVersion_ZAvozizMin; }
    QString Version_CEF4Min() const { return FVersion_CEF4Min; }

private:
    friend class ZAvozizJS;
    QString FVersion_JS;
    QString FVersion_ZAvozizMin;
    QString FVersion_CEF4Min;
};

// The script manager: obtains the injected script from the web or from the program's
// directory, validates it, keeps it in memory and on disk (PathJs of the runtime
// configuration). A script whose header asks for a newer engine or browser runtime disables
// the engine until the program restarts (the runtime configuration's error flag).
class ZAvozizJS final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZAvozizJS)

public:
    static constexpr int ZAvozizJS_JSLinhasMInimas = 1400;
    static constexpr const char* ZAvozizVersion = "4.0.3.4";
    static constexpr int VersaoMinima_CF4_Major = 78;
    static constexpr int VersaoMinima_CF4_Minor = 3;
    static constexpr int VersaoMinima_CF4_Release = 0;
    // The header lines are read up to this many characters.
    static constexpr int MaxHeaderChars = 5000;

    // Loads the script at once (UpdateNow). PDesigning: the owner is being designed, so the
    // script is searched on disk instead of downloaded and cannot be changed.
    explicit ZAvozizJS(QObject* POwner, bool PDesigning = false);
    ~ZAvozizJS() override;

    // Takes the script from the web when it is due (or missing on disk), AutoUpdate is on
    // and there is a download address; otherwise, or when that fails, from PathJs, which is
    // then only read. True when the last load succeeded.
    bool UpdateNow();
    // Whether the lines make an acceptable script; fills InjectJSDefine from the header.
    bool ValidaJs(const QStringList& PValue);

    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool Value) { FAutoUpdate = Value; }
    int AutoUpdateTimeOut() const { return FAutoUpdateTimeOut; }
    void SetAutoUpdateTimeOut(int Value) { FAutoUpdateTimeOut = Value; }
    bool Ready() const { return FReady; }
    QString JSURL() const { return FJSURL; }
    QStringList JSScript() const { return FJSScript; }
    // Throws EZAvozizError (Txt_Script_DesignMode) when designing and the text differs.
    void SezAvozizScript(const QStringList& Value);
    const ZAvozizJSDefine& InjectJSDefine() const { return FInjectJSDefine; }

    // The file a download goes to before it is validated.
    static QString TempFilePath();

    // Told after a script has been accepted.
    std::function<void(QObject* Sender)> OnUpdateJS;
    // When assigned, an incompatible script is also shown to the user in a modal box.
    TOnErroInternal OnErrorInternal;

private:
    bool AtualizarInternamente(TFormaUpdate PSource);
    QString PegarLocalJS_Web();
    QString PegarLocalJS_Designer();
    bool ReadCSV(const QString& PLineCab, const QString& PLineValues);
    bool VersionsAccepted();
    void RejectVersion(const QString& PMessage);
    void ClearScript();
    static void DelFileTemp();

    const bool FDesigning;
    bool FAutoUpdate = true;
    int FAutoUpdateTimeOut = 10;
    bool FReady = false;
    bool FUpdating = false;
    QString FJSURL;
    QStringList FJSScript;
    ZAvozizJSDefine FInjectJSDefine;
    QString FVersionJS;
};
