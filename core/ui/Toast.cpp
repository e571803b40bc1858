/*
 * Shows one line of text in a translucent popup and hides it when a timer runs out. Each message
 * goes through showMessage, which sizes the box to the text, centres it, shows it and restarts the
 * single timer held in m_timerId. Notifier messages reach the same method through
 * connectNotifierToast.
 */
#include "core/ui/Toast.h"

#include "core/Notifier.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTimerEvent>

Toast::Toast(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Toast"));
    resize(DesignSize);
    frameToast = new QFrame(this);
    frameToast->setObjectName(QStringLiteral("frameToast"));
    frameToast->setGeometry(0, 0, 660, 120);
    frameToast->setFrameShape(QFrame::StyledPanel);
    frameToast->setFrameShadow(QFrame::Raised);
    tlToast = new QLabel(frameToast);
    tlToast->setObjectName(QStringLiteral("tlToast"));
    tlToast->setGeometry(30, 38, 600, 44);
    tlToast->setAlignment(Qt::AlignCenter);

    setWindowOpacity(0.7);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);

    m_canvas.setChildren({frameToast, tlToast});
    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });
}

QString Toast::text() const
{
    return tlToast->text();
}

void Toast::resolutionRatioChanged()
{
    m_canvas.rescale(this, DesignSize);
    applyStyles();
}

void Toast::applyStyles()
{
    frameToast->setStyleSheet(
        QStringLiteral("#frameToast{background-color:#000000;border-radius:%1px;}").arg(m_canvas.sy(16)));
    tlToast->setStyleSheet(
        QStringLiteral("#tlToast{font-size:%1px;font-weight:400;color:#FFFFFF;}").arg(m_canvas.sy(32)));
}

void Toast::showMessage(const QRect &area, const QString &text, int kind)
{
    tlToast->setText(text);
    QFont font = tlToast->font();
    const int pixelSize = m_canvas.sy(32);
    // QFont accepts only pixel sizes above zero, so a scale that rounds down to 0 falls back to 1.
    font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
    tlToast->setFont(font);

    const QFontMetrics metrics(font);
    // The text is measured one QChar at a time with the same font that was just set on the label,
    // so the widths fit what is drawn.
    const auto widths = DesignCanvas::toastWidths(text, pixelSize, m_canvas.xRatio(), [&metrics](QChar unit) {
        return metrics.horizontalAdvance(QString(unit));
    });
    tlToast->setFixedWidth(widths.label);
    frameToast->setFixedWidth(widths.box);
    setFixedWidth(widths.box);
    // The new width has to be in place first, since the centring uses size().
    move(DesignCanvas::centredOn(area, size()));

    show();
    // Dropping the old timer gives the new text its full time: a short message at 0 ms followed by
    // another at 1500 ms hides at 3500 ms, not at 2000.
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = startTimer(kind == LongKind ? LongMs : ShortMs);
    Q_EMIT messageShown(text);
}

void Toast::timerEvent(QTimerEvent *event)
{
    // Timers other than the toast's own go to the base class.
    if (event->timerId() != m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    killTimer(m_timerId);
    m_timerId = 0;
    hide();
}

void Toast::mousePressEvent(QMouseEvent *event)
{
    // A press outside closes the popup; it must not reach the widget underneath as well.
    setAttribute(Qt::WA_NoMouseReplay);
    // The base handler is what closes a popup on an outside press, so the attribute must be set
    // before this call.
    QDialog::mousePressEvent(event);
}

void connectNotifierToast(Toast *toast)
{
    // A null toast is ignored. The unique connection keeps a repeated call from showing each
    // message twice, and it works only with a member function as the slot, not with a lambda.
    if (toast)
        QObject::connect(Notifier::instance(), &Notifier::signalToast, toast, &Toast::showMessage,
                         Qt::UniqueConnection);
}
