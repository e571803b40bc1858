/*
 * Shows a loading animation in a translucent popup that has two faces: a small box with the
 * animation alone, and a larger one with a text below it. It opens on the first, and
 * setLoadingText() switches to the second for good. One movie serves whichever face is in use and
 * runs only while the dialog is shown. A screen change rescales both faces, then the movie, then
 * the styles.
 */
#include "core/ui/LoadingDialog.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QShowEvent>

namespace
{
const QString AnimationFile = QStringLiteral(":/res/icon/loading.gif");
}

LoadingDialog::LoadingDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoadingDialog"));
    resize(DesignSize);
    setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0);"));
    setWindowTitle(QStringLiteral("加载中..."));

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setGeometry(198, 78, 334, 334);
    tlLoading = new QLabel(frame);
    tlLoading->setObjectName(QStringLiteral("tlLoading"));
    tlLoading->setGeometry(62, 62, 208, 208);
    frame_2 = new QFrame(this);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setGeometry(0, 0, 730, 490);
    tlLoading_2 = new QLabel(frame_2);
    tlLoading_2->setObjectName(QStringLiteral("tlLoading_2"));
    tlLoading_2->setGeometry(261, 92, 208, 208);
    label = new QLabel(frame_2);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(0, 345, 730, 61);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    setWindowOpacity(0.6);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);

    // Records the geometry set above as the design, so it has to come before the first
    // resolutionRatioChanged().
    m_canvas.setChildren({frame, tlLoading, frame_2, tlLoading_2, label});
    // Hidden explicitly, because showing the dialog would otherwise show this face along with the
    // other.
    frame_2->hide();

    tlLoading->setContentsMargins(0, 0, 0, 0);
    m_movie = new QMovie(AnimationFile, QByteArray(), this);
    tlLoading->setMovie(m_movie);

    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });
}

LoadingDialog::~LoadingDialog() = default;

bool LoadingDialog::isTextFace() const
{
    // isHidden() tells which face was chosen even while the dialog itself is closed; isVisible()
    // would be false for both then.
    return !frame_2->isHidden();
}

QLabel *LoadingDialog::movieLabel() const
{
    return isTextFace() ? tlLoading_2 : tlLoading;
}

void LoadingDialog::scaleMovie()
{
    if (m_movie)
        m_movie->setScaledSize(movieLabel()->size());
}

void LoadingDialog::resolutionRatioChanged()
{
    // Goes first: the movie takes its size from the rescaled label, and the styles use the new
    // ratio.
    m_canvas.rescale(this, DesignSize);
    scaleMovie();
    applyStyles();
}

void LoadingDialog::applyStyles()
{
    const QString box = QStringLiteral("background-color:#000000;border:none;border-radius:%1px;").arg(m_canvas.sy(28));
    // The id selector keeps the box style off the labels inside, and works only while it matches
    // the object name set in the constructor.
    frame->setStyleSheet(QStringLiteral("#frame{%1}").arg(box));
    frame_2->setStyleSheet(QStringLiteral("#frame_2{%1}").arg(box));
    tlLoading->setStyleSheet(QStringLiteral("background:transparent;"));
    tlLoading_2->setStyleSheet(QStringLiteral("background:transparent;"));
    label->setStyleSheet(
        QStringLiteral("font-size:%1px;color:#FFFFFF;background-color:#000000;border:none;border-radius:0px;")
            .arg(m_canvas.sy(34)));
}

// Each call replaces the movie, so the animation begins again from its first frame even if only
// the text changes.
void LoadingDialog::setLoadingText(const QString &text)
{
    frame->hide();
    frame_2->show();
    label->setText(text);
    // Takes the old movie off its label before it is deleted.
    tlLoading->clear();
    delete m_movie;
    tlLoading_2->setContentsMargins(0, 0, 0, 0);
    m_movie = new QMovie(AnimationFile, QByteArray(), this);
    tlLoading_2->setMovie(m_movie);
    m_movie->setScaledSize(tlLoading_2->size());
    // While the dialog is closed, starting is left to showEvent().
    if (isVisible())
        m_movie->start();
}

void LoadingDialog::showInRect(const QRect &area)
{
    // Moved before it is shown, so it does not appear elsewhere first.
    move(DesignCanvas::centredOn(area, size()));
    show();
}

void LoadingDialog::mousePressEvent(QMouseEvent *event)
{
    // A popup also receives presses outside itself. Without this attribute, a press that closes it
    // could be replayed to the widget underneath.
    setAttribute(Qt::WA_NoMouseReplay);
    if (!m_closeOnOutsidePress) {
        event->accept();
        return;
    }
    // The base class closes a popup when the press lies outside its rectangle; returning early
    // above is what keeps the dialog open.
    QDialog::mousePressEvent(event);
}

void LoadingDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_movie)
        m_movie->start();
}

void LoadingDialog::hideEvent(QHideEvent *event)
{
    // A hidden movie still decodes every frame.
    if (m_movie)
        m_movie->stop();
    QDialog::hideEvent(event);
}
