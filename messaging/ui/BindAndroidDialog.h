#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class ConfirmIpDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The teacher's own binding of the Android side: the three steps and the last part of its address.
class BindAndroidDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BindAndroidDialog)
public:
    static constexpr QSize DesignSize{3840, 2160};
    // Shown until the PC's own network prefix replaces it.
    static constexpr const char *kDefaultPrefix = "192.16.1.";

    explicit BindAndroidDialog(QWidget *parent = nullptr);
    ~BindAndroidDialog() override;

    // The prefix shown before the typed part: the IPv4 address of an Ethernet answer ([MAC, IPv4, ...])
    // up to and including its last dot, or the default.
    static QString addressPrefix(const QStringList &ethernet);
    // Where the PC's Ethernet address comes from (PublicUtils::getEthernetAddress unless replaced).
    using AddressSource = std::function<QStringList()>;
    static void setAddressSource(AddressSource source);

    ConfirmIpDialog *confirmIpDialog() const { return confirmDialog; }
    float xRatio() const { return m_canvas.xRatio(); }
    float yRatio() const { return m_canvas.yRatio(); }

Q_SIGNALS:
    void signalCloseBindDialog();
    void signalStartBind(const QString &ip);

public Q_SLOTS:
    void onResolutionRatioChanged();
    void on_btnCloseBind_clicked();
    void on_btnConfirmBind_clicked();
    void on_edtIp_textChanged(const QString &arg1);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void applyStyles();

    CanvasScaler m_canvas;
    ConfirmIpDialog *confirmDialog = nullptr;

    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    QLabel *tlTittle = nullptr;
    QPushButton *btnCloseBind = nullptr;
    QLabel *tlStep1 = nullptr;
    QPushButton *imvStep1 = nullptr;
    QLabel *tlStep2 = nullptr;
    QPushButton *imvStep2 = nullptr;
    QLabel *tlStep3 = nullptr;
    QLabel *tlIp = nullptr;
    QLineEdit *edtIp = nullptr;
    QLabel *tlEdtLine = nullptr;
    QLabel *tlContent = nullptr;
    QPushButton *btnConfirmBind = nullptr;
};
