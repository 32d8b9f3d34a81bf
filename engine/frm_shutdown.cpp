#include "engine/frm_shutdown.h"

#include "support/languages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kDots = 12;
constexpr int kStepMs = 80;
// The design size; longer texts make the window larger.
constexpr QSize kDesignSize(298, 124);
constexpr int kIndicatorPanelWidth = 81;
// Beside its text a title bar holds the window's icon and three buttons, each about two text
// lines wide.
constexpr int kTitleBarExtraLines = 8;

} // namespace

TActivityIndicator::TActivityIndicator(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("ActivityIndicator"));
    setFixedSize(sizeHint());
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kDots;
        update();
    });
    m_timer->start();
}

void TActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = qMin(width(), height()) / 2.0 - 5;
    const QColor color = palette().color(QPalette::WindowText);
    for (int dot = 0; dot < kDots; ++dot) {
        // The dot at the current step is the brightest; the others fade behind it.
        const int age = (m_step - dot + kDots) % kDots;
        QColor shade = color;
        shade.setAlphaF(1.0 - qreal(age) / kDots);
        painter.setBrush(shade);
        painter.setPen(Qt::NoPen);
        painter.save();
        painter.rotate(360.0 * dot / kDots);
        painter.drawEllipse(QPointF(0, -radius), 4, 4);
        painter.restore();
    }
}

TFrmShutdown::TFrmShutdown(std::function<bool()> canClose)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowStaysOnTopHint)
    , m_canClose(std::move(canClose)) {
    setObjectName(QStringLiteral("FrmShutdown"));
    setWindowTitle(Txt(Txt_Engine_Finishing));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Pnl_Indicator"));
    panel->setFixedWidth(kIndicatorPanelWidth);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(new TActivityIndicator(panel), 0, Qt::AlignCenter);
    layout->addWidget(panel);

    auto* label = new QLabel(Txt(Txt_Engine_FinishingThreads), this);
    label->setObjectName(QStringLiteral("Lbl_Finishing"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(3);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    layout->addWidget(label, 1);
    FitToTexts(*label);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The whole title must show in the title bar (the desktop draws it in the general font) and the
// whole message in the label.
void TFrmShutdown::FitToTexts(const QLabel& label) {
    const QFontMetrics title(QApplication::font());
    const int width = qMax(kDesignSize.width(),
                           title.horizontalAdvance(windowTitle()) + kTitleBarExtraLines * title.height());
    const int labelWidth = width - kIndicatorPanelWidth - layout()->spacing();
    setFixedSize(width, qMax(kDesignSize.height(), label.heightForWidth(labelWidth)));
}

void TFrmShutdown::closeEvent(QCloseEvent* event) {
    if (m_canClose && m_canClose())
        event->accept();
    else
        event->ignore();
}
