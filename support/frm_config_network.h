#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class FrmConfigNetWork;
}

// The values the network dialog shows and edits, as its controls hold them: the two lists by
// item index, the port as the text typed.
struct TNetWorkDialogValues {
    int ProxyType = 0;   // 0 direct, 1 autodetect, 2 system, 3 fixed servers, 4 PAC script
    int ProxyScheme = 0; // 0 HTTP, 1 SOCKS4, 2 SOCKS5
    QString ProxyServer;
    QString ProxyPort = QStringLiteral("80");
    QString ProxyUsername;
    QString ProxyPassword;
    QString ProxyScriptURL;
    QString ProxyByPassList;
    QString CustomHeaderName;
    QString CustomHeaderValue;
    int MaxConnectionsPerProxy = 32; // 7 to 99
};

// The modal proxy and custom-header dialog. It ends accepted only through a confirmed "Salvar"
// of values its owner does not refuse. Its questions and refusals are shown above it.
class TFrmConfigNetWork final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrmConfigNetWork)

public:
    explicit TFrmConfigNetWork(QWidget* parent = nullptr);
    ~TFrmConfigNetWork() override;

    void SetValues(const TNetWorkDialogValues& values);
    // The edited values; an empty or unreadable maximum of connections counts as the minimum, 7.
    TNetWorkDialogValues Values() const;

    // Says why values cannot be put in force; empty when they can. "Salvar" shows a refusal and
    // keeps the dialog open.
    using TRefusal = std::function<QString(const TNetWorkDialogValues& values)>;
    void SetRefusal(TRefusal refusal) { FRefusal = std::move(refusal); }
    // A line under the settings: whether they are in force, and when saved ones take effect.
    void SetNote(const QString& text);

private:
    void FormCreate();
    void BntOkClick();

    std::unique_ptr<Ui::FrmConfigNetWork> ui;
    TRefusal FRefusal;
};
