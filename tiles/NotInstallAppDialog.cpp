/*
 * Builds a hint window at a fixed 3840 x 2160 design size and fits it to the real screen. The
 * constructor creates the widgets, hands them to the canvas, scales them once, and repeats the
 * scaling whenever the screen changes. Name, picture and font sizes are set in that scaling step,
 * while the link arrives separately through setDownloadUrl().
 */
#include "tiles/NotInstallAppDialog.h"

#include "tiles/RecommendAppTable.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

NotInstallAppDialog::NotInstallAppDialog(QWidget *parent, int index) : QDialog(parent), m_index(index)
{
    // Must come first: the list below and the first rescale use the widget pointers created here.
    setupUi();
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);
    // One hint is made per click; closing it ends it.
    setAttribute(Qt::WA_DeleteOnClose);
    const QList<QWidget *> scaled = {pushButton, groupBox, gbGroup, lbHint, lbName, icon, btnAddress};
    for (QWidget *w : scaled)
        w->setFocusPolicy(Qt::NoFocus);
    canvas.setChildren(scaled);
    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });
    // Connects both on_..._clicked slots through the object names given in setupUi(). Renaming a
    // button or its slot alone breaks the click without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void NotInstallAppDialog::setupUi()
{
    setObjectName(QStringLiteral("NotInstallAppDialog"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 3840, 2160);
    groupBox->setStyleSheet(QStringLiteral("#groupBox{background:#4d000000;border:none;}"));
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(1326, 636, 1200, 888);
    pushButton = new QPushButton(gbGroup);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(1140, 24, 40, 40);
    pushButton->setCursor(Qt::PointingHandCursor);
    pushButton->setStyleSheet(
        QStringLiteral("#pushButton{image: url(:/res/image/btn_close_dialog.png);border:none;background:transparent;}"));
    icon = new QLabel(gbGroup);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setGeometry(460, 200, 280, 280);
    icon->setAlignment(Qt::AlignCenter);
    lbName = new QLabel(gbGroup);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setGeometry(460, 516, 280, 56);
    lbName->setAlignment(Qt::AlignCenter);
    // Keeps a name that contains markup characters from being rendered as rich text.
    lbName->setTextFormat(Qt::PlainText);
    lbHint = new QLabel(QString::fromUtf8(kDownloadHint), gbGroup);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setGeometry(200, 637, 800, 48);
    lbHint->setAlignment(Qt::AlignCenter);
    btnAddress = new QPushButton(gbGroup);
    btnAddress->setObjectName(QStringLiteral("btnAddress"));
    btnAddress->setGeometry(90, 724, 1052, 48);
    btnAddress->setCursor(Qt::PointingHandCursor);
}

void NotInstallAppDialog::resolutionRatioChanged()
{
    canvas.rescale(this, DesignSize, DesignCanvas::DesignHeight);
    gbGroup->setStyleSheet(
        QStringLiteral("#gbGroup{background:#FFFFFF;border:none;border-radius:%1px;}").arg(canvas.sx(16)));
    // arg() returns a new string, so this template serves both labels with different sizes.
    const QString label = QStringLiteral("font-size:%1px;color:#333333;background:transparent;border:none;");
    lbName->setStyleSheet(label.arg(canvas.sx(40)));
    lbHint->setStyleSheet(label.arg(canvas.sx(34)));
    btnAddress->setStyleSheet(QStringLiteral("#btnAddress{font-size:%1px;text-decoration:underline;color:#0687FF;"
                                             "background:transparent;border:none;}")
                                  .arg(canvas.sx(23)));
    lbName->setText(RecommendAppTable::nameOf(m_index));
    const int side = canvas.sx(280);
    // A picture that fails to load clears the label. Otherwise it is fitted into a square: at side
    // 280, a 400 x 200 picture becomes 280 x 140, centred by the label. Loading it again on each
    // rescale avoids scaling an already scaled copy.
    const QPixmap picture(RecommendAppTable::iconPath(m_index));
    icon->setPixmap(picture.isNull() ? QPixmap()
                                     : picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void NotInstallAppDialog::setDownloadUrl(const QString &url)
{
    // In a new dialog m_url then stays empty, so the address button shows no text and its click
    // opens nothing.
    if (url.isEmpty()) {
        lbHint->setText(QString::fromUtf8(kContactHint));
        return;
    }
    m_url = url;
    btnAddress->setText(url);
}

void NotInstallAppDialog::on_btnAddress_clicked()
{
    if (!m_url.isEmpty())
        QDesktopServices::openUrl(QUrl(m_url));
}

void NotInstallAppDialog::on_pushButton_clicked()
{
    // With WA_DeleteOnClose this also deletes the dialog, so it must be created with new.
    close();
}
