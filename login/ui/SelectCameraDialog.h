#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The popup in which the teacher picks the camera for face login. It shows each camera's
// description and reports its device name.
class SelectCameraDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectCameraDialog)
public:
    static constexpr QSize DesignSize{689, 369};

    explicit SelectCameraDialog(QWidget *parent = nullptr);

    // (x, y) is the login tile's position.
    void setScaledPosition(int x, int y, float widthRatio, float heightRatio);
    // Fills the list and selects the row of currentName (the first row when none matches).
    // Filling emits nothing.
    void setCameraList(const QStringList &descriptions, const QStringList &deviceNames, const QString &currentName);

    QString currentDeviceName() const { return current_device_name; }

Q_SIGNALS:
    void signalSelectCameraClose();
    void signalSelectCameraIndex(const QString &deviceName);

public Q_SLOTS:
    void on_btnClose_clicked();
    void onComboBox_currentIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lbTitle = nullptr;
    QLabel *lbCamera = nullptr;
    QComboBox *comboBox = nullptr;

    QList<QWidget *> scaled_widgets;
    QList<QRect> design_rects;
    float width_ratio = 1.0f;
    float height_ratio = 1.0f;
    QStringList device_names;
    QString current_device_name;
};
