#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

// One row of the file fast pass lists: a file the phone sends (kind 0, with its progress and a
// cancel button until it is whole) or a file the PC offers (kind 1, with its takers).
class ItemPassFIle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemPassFIle)
public:
    // PassFileType
    enum Kind { Upload = 0, Download = 1 };
    static constexpr int DesignWidth = 1464;
    static constexpr int DesignHeight = 69;

    ItemPassFIle(int kind, qlonglong taskId, const QString &phoneId, const QString &path, int filePosition,
                 QWidget *parent = nullptr);
    ~ItemPassFIle() override;

    void setFileInfo(const QString &name, const QString &type, qlonglong size, const QString &user);
    // Adds a taker's name to the user column once ("、" between names); the hover text stays.
    void addSenderName(const QString &name);
    void setSelectVisible(bool visible);
    void setSelected(bool selected);
    // Clamped to 0..100; at 100 the row offers "打开" instead of its progress and cancel button.
    void setProgress(int progress);

    QString getPath() const { return m_path; }
    int getKind() const { return m_kind; }
    qlonglong getTaskId() const { return m_taskId; }
    QString getPhoneId() const { return m_phoneId; }
    int getProgress() const { return m_progress; }
    int getFilePosition() const { return m_filePosition; }
    bool isSelected() const { return m_selected; }
    QString userText() const;

Q_SIGNALS:
    void signalCancelFilePass(ItemPassFIle *mItemPassFIle);
    void signalSelectPassFile(ItemPassFIle *mItemPassFIle, bool isSelect);
    void showHintLabel(QPoint point, QString text);
    void hideHintLabel();
    void signalOpenFile(QString path);

public Q_SLOTS:
    void on_btnCancelFilePass_clicked();
    void on_btnOpenFile_clicked();
    void on_btnSelect_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void updateSelectIcon();
    void applyScaledStyle();

    QString m_path;
    int m_kind = Upload;
    qlonglong m_taskId = 0;
    QString m_phoneId;
    int m_progress = 0;
    int m_filePosition = 0;

    QGroupBox *gbBackground = nullptr;
    QPushButton *btnSelect = nullptr;
    QGroupBox *gbPage = nullptr;
    QLabel *tvName = nullptr;
    QLabel *tvType = nullptr;
    QLabel *tvSize = nullptr;
    QLabel *tvUser = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *btnOpenFile = nullptr;
    QPushButton *btnCancelFilePass = nullptr;

    QList<QWidget *> m_scaledWidgets;
    QList<QRect> m_designRects;
    float m_widthRatio = 1.0f;
    float m_heightRatio = 1.0f;
    QString m_name;
    QString m_type;
    qint64 m_size = 0;
    QString m_user;
    bool m_selected = false;
    bool m_namesAdded = false; // the user column shows more than the first user
};

// The tick image of a row or of a list's select-all box, shown as the button's border image.
void setTickImage(QPushButton *button, bool selected);
