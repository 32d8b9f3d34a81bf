#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

// A spinning ring of dots: the wait window's sign that work is still going on.
class TActivityIndicator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TActivityIndicator)

public:
    explicit TActivityIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {48, 48}; }
    int Step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

// The small always-on-top window shown while the engine shuts down: an activity indicator and
// the catalogue's "finishing" texts, sized so that both show whole. The user cannot close it;
// a close asks CanClose first.
class TFrmShutdown final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrmShutdown)

public:
    // canClose: the close query (OnCLoseFrmInt); the window closes only when it says so.
    explicit TFrmShutdown(std::function<bool()> canClose);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FitToTexts(const QLabel& label);

    std::function<bool()> m_canClose;
};
