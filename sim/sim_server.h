#pragma once

#include "sim/sim_state.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QObject>
#include <QTimer>
#include <QUrl>

namespace chatsim {

// The loopback HTTP server of the chat-service simulator: the chat page ("/", "/page.js"),
// the injected script ("/js.abr"), the page's and the script's service endpoints ("/api/…")
// and the control API for tests and the demo ("/control/…"). Listens on 127.0.0.1 only.
class SimServer final : public QObject {
public:
    // What the page offers an injected script: the simulator's own script and nothing else,
    // or a stand-in of the in-page library `window.WPP` that the real-service script drives.
    enum class Face { Own, Wpp };

    struct Options {
        SimState::Config state;
        int autoPairSeconds = 0; // pair this long after the first login code is shown; 0: never
        Face face = Face::Own;
        QString scriptFile = {}; // served as "/js.abr" instead of the own script when set
    };

    explicit SimServer(Options options, QObject* parent = nullptr);

    // Starts listening; port 0 picks a free port. Returns the port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;
    SimState& state() { return m_state; }

private:
    Q_DISABLE_COPY_MOVE(SimServer)

    void addStaticRoutes();
    QHttpServerResponse page() const;
    QHttpServerResponse script() const;
    void addPageRoutes();
    void addScriptRoutes();
    void addControlRoutes();
    void armAutoPair();

    Options m_options;
    SimState m_state;
    QHttpServer m_http;
    QTimer m_autoPair;
    quint16 m_port = 0;
};

} // namespace chatsim
