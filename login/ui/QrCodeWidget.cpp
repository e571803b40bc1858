/*
 * Keeps the text as UTF-8 bytes and encodes it afresh for every paint and every width query, so no
 * symbol is cached. Empty text or a failed encoding gives a null symbol, and then no module is
 * painted.
 */
#include "login/ui/QrCodeWidget.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace
{
struct QrFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};
using QrPtr = std::unique_ptr<QRcode, QrFree>;

QrPtr encode(const QByteArray &text)
{
    if (text.isEmpty())
        return nullptr;
    return QrPtr(QRcode_encodeString(text.constData(), QrCodeWidget::kMinVersion, QR_ECLEVEL_Q, QR_MODE_8, 1));
}
} // namespace

QrCodeWidget::QrCodeWidget(QWidget *parent) : QWidget(parent) {}

void QrCodeWidget::setQrStr(const QString &str)
{
    text = str.toUtf8();
    update();
}

int QrCodeWidget::symbolWidth() const
{
    const QrPtr code = encode(text);
    return code ? code->width : 0;
}

void QrCodeWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const QrPtr code = encode(text);
    if (!code || code->width <= 0)
        return;
    const int symbol = code->width;
    // Whole pixels per module, with 6 pixels held back: a width of 300 and 37 modules give 294 /
    // 37 = 7, so the symbol takes 259 pixels, starting at offset 21.
    m_moduleSize = (width() - 6) / symbol;
    offset = width() / 2 - (symbol * m_moduleSize) / 2;
    if (m_moduleSize <= 0)
        return;
    QPainter painter(this);
    painter.setBrush(Qt::black);
    for (int r = 0; r < symbol; ++r) {
        for (int c = 0; c < symbol; ++c) {
            // Only the lowest bit of a data byte tells whether the module is black.
            if (code->data[r * symbol + c] & 1)
                painter.drawRect(offset + c * m_moduleSize, offset + r * m_moduleSize, m_moduleSize, m_moduleSize);
        }
    }
}
