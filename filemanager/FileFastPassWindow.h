#pragma once

#include <QMainWindow>

// The file fast pass window as the desktop knows it: made on the first open, renewing its QR codes
// each time it is shown. Its pairing, lists and transfers come later.
class FileFastPassWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileFastPassWindow)
public:
    explicit FileFastPassWindow(QWidget *parent = nullptr);
    ~FileFastPassWindow() override;

    void refreshQrCodes();
    int qrRefreshCount() const { return m_qrRefreshes; }

Q_SIGNALS:
    // The owner deletes the window on the next turn of the event loop.
    void signalCloseFilePass();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int m_qrRefreshes = 0;
};
