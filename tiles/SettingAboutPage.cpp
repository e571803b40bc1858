/*
 * Fills the about tab and runs the update check behind its button. A click sends a request through
 * httpHelper, whose reply signal leads to networkReplyResponse and on to handleUpdateReply, which
 * shows a toast or the update dialog. m_updateDialog holds the current dialog, which further
 * offers reuse until onUpdateClose lets it go. Scaling is left to SettingDialog, which takes the
 * widgets from scaledWidgets and calls updateStyles after each rescale.
 */
#include "tiles/SettingAboutPage.h"

#include "cloud/ui/UpdateDialog.h"
#include "core/ApiReply.h"
#include "core/DesignCanvas.h"
#include "core/PublicUtils.h"
#include "core/UpdateInfo.h"
#include "core/ui/Toast.h"
#include "login/LoginSettings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>

SettingAboutPage::SettingAboutPage(QWidget *page, QWidget *window, Toast *toast, QObject *parent)
    : QObject(parent), m_window(window), m_toast(toast)
{
    buildForm(page);
    // Connected once for the helper and not for each request, so repeated clicks do not add
    // handlers.
    connect(&httpHelper, &HttpHelper::signalNetworkReply, this, &SettingAboutPage::networkReplyResponse);
}

void SettingAboutPage::buildForm(QWidget *page)
{
    // The labels are children of the tab page and not of this object, so Qt deletes them with the
    // page.
    const auto label = [page](const QString &name, const QRect &rect, const QString &text) {
        auto *l = new QLabel(text, page);
        l->setObjectName(name);
        l->setGeometry(rect);
        return l;
    };
    ivIcon = label(QStringLiteral("ivIcon"), {556, 126, 140, 140}, QString());
    ivIcon->setStyleSheet(QStringLiteral("border-image: url(:/res/icon/app.png);"));
    lbName = label(QStringLiteral("lbName"), {558, 304, 136, 48}, QStringLiteral("禾朗学堂"));
    lbName->setAlignment(Qt::AlignCenter);
    lbVersion = label(QStringLiteral("lbVersion"), {374, 432, 226, 39},
                      QStringLiteral("当前版本：") + PublicUtils::getVersion());
    // A little wider than drawn, so that the seconds of the time fit in any font.
    lbBuildTime = label(QStringLiteral("lbBuildTime"), {600, 432, 320, 39},
                        PublicUtils::getBuildTime().toString(QStringLiteral("yyyy/M/d hh:mm:ss")));
    btnUpdate = new QPushButton(QStringLiteral("更新"), page);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate->setGeometry(526, 834, 200, 60);
    btnUpdate->setCursor(Qt::PointingHandCursor);
    textContent = label(QStringLiteral("textContent"), {103, 515, 1048, 150},
                        QStringLiteral("禾朗学堂是为教育大屛定制开发的专属教学桌面软件，可提供个性化桌面定制、多软件同步登录、"
                                       "快速访问云端资源、一键打开教学辅助工具等，助力教师实施简捷、高效的课堂教学。"));
    textContent->setWordWrap(true);
    textContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textContent->setContextMenuPolicy(Qt::NoContextMenu);
}

// Defined here and not in the header, because the conversion from QPointer needs the complete
// UpdateDialog type.
UpdateDialog *SettingAboutPage::updateDialog() const
{
    return m_updateDialog;
}

QList<QWidget *> SettingAboutPage::scaledWidgets() const
{
    return {ivIcon, lbName, lbVersion, lbBuildTime, btnUpdate, textContent};
}

void SettingAboutPage::updateStyles(float xRatio, float yRatio)
{
    // Each use of arg returns a new string and leaves this template as it is: the name gets design
    // size 34, the other labels 28.
    const QString style = QStringLiteral("font-size:%1px;color:#333333;background:#00000000;border:none;"
                                         "border-radius:0px;");
    lbName->setStyleSheet(style.arg(DesignCanvas::scaled(34, xRatio)));
    for (QLabel *l : {lbVersion, lbBuildTime, textContent})
        l->setStyleSheet(style.arg(DesignCanvas::scaled(28, xRatio)));
    // The two arg calls fill %1 with the font size and then %2 with the corner radius.
    btnUpdate->setStyleSheet(QStringLiteral("#btnUpdate{font-size:%1px;font-weight:400;color:#FFFFFF;background:#DE6F6F;"
                                            "border:none;border-radius:%2px;}"
                                            "#btnUpdate:pressed,#btnUpdate:hover{background:#BA5757;}"
                                            "#btnUpdate:disabled{background:rgba(204, 204, 204, 0.97);}")
                                 .arg(DesignCanvas::scaled(28, yRatio))
                                 .arg(DesignCanvas::scaled(10, yRatio)));
}

void SettingAboutPage::on_btnUpdate_clicked()
{
    // Asked on the service root, without a token: the offer is the same for everyone.
    httpHelper.setNoGateway(true);
    httpHelper.getApi(QLatin1String(kUpdatePath), QStringLiteral("?appid=") + LoginSettings::appGuid());
}

void SettingAboutPage::networkReplyResponse(QNetworkReply *mIpReply)
{
    if (mIpReply->error() != QNetworkReply::NoError)
        m_toast->showMessage(m_window->geometry(), QString::fromUtf8(kNetworkError));
    else
        handleUpdateReply(mIpReply->readAll());
    // The reply is still delivering its signal, so it is deleted only when control is back in the
    // event loop.
    mIpReply->deleteLater();
}

void SettingAboutPage::handleUpdateReply(const QByteArray &body)
{
    const ApiReply reply = ApiReply::parse(body);
    // A body that is not an object, or that reports failure, ends the check without a message; the
    // up-to-date toast needs a successful answer.
    if (!reply.isObject() || !reply.isSuccess())
        return;
    const QJsonObject data = reply.dataObject();
    // Stays null when has_update is false or missing. A null from parseUpdateInfo is handled the
    // same way, and both lead to the up-to-date toast.
    UpdateInfo *info = nullptr;
    if (data.value(QStringLiteral("has_update")).toBool())
        info = PublicUtils::parseUpdateInfo(data.value(QStringLiteral("update_info")).toObject(),
                                            PublicUtils::getVersion(), nullptr);
    if (!info) {
        m_toast->showMessage(m_window->geometry(), QString::fromUtf8(kLatest));
        return;
    }
    // Null before the first offer and after a close. An offer that arrives while the dialog is
    // open reuses it, so the close signal is connected once for each dialog.
    if (!m_updateDialog) {
        // Offered in its normal form, whatever the offer says about forcing.
        m_updateDialog = new UpdateDialog(m_window, false);
        connect(m_updateDialog, &UpdateDialog::signalOnClose, this, &SettingAboutPage::onUpdateClose);
    }
    // Each offer's record lives as long as the dialog showing it.
    info->setParent(m_updateDialog);
    m_updateDialog->setUpdateInfo(info);
    m_updateDialog->show();
}

void SettingAboutPage::onUpdateClose()
{
    // The closed dialog is let go at once, so that an offer arriving meanwhile gets a new one; it
    // is deleted a little later, out of the close signal it is still sending.
    const QPointer<UpdateDialog> closed = m_updateDialog;
    m_updateDialog = nullptr;
    // Reached with null when no dialog is open, for instance when the slot runs twice for the same
    // one.
    if (!closed)
        return;
    closed->hide();
    // The lambda holds a QPointer, so if the dialog is deleted by its parent within the delay, the
    // delete acts on null and does nothing. With this object as the context, the timer no longer
    // fires once the page object is gone.
    QTimer::singleShot(kUpdateCloseDelayMs, this, [closed] { delete closed.data(); });
}
