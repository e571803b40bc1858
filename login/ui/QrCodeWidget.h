#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

// Paints a QR code for any text: black modules on whatever the parent paints behind it. Meant to
// be square; the symbol is centred with the same offset on both axes.
class QrCodeWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrCodeWidget)
public:
    static constexpr int kMinVersion = 5;

    explicit QrCodeWidget(QWidget *parent = nullptr);

    QByteArray qrText() const { return text; }
    // The symbol's width in modules for the current text, 0 when there is none.
    int symbolWidth() const;
    int moduleSize() const { return m_moduleSize; }

public Q_SLOTS:
    void setQrStr(const QString &str);
    void paintEvent(QPaintEvent *event) override;

private:
    int m_moduleSize = 0;
    int offset = 0;
    QByteArray text;
};
