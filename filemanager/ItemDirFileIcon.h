/*
 * Declares the widget that stands for one entry and lets its name be edited in place. Entry,
 * position and list type are given once, at construction, and have no setters here. A new name
 * leaves as a signal that carries the position, so the receiver can tell which entry it belongs
 * to.
 */
#pragma once

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class DirInfo;
class QLabel;
class QLineEdit;

// One Android file or folder in the entry view: icon tile (228 x 290) or list row (1500 x 70),
// its name on up to two lines and an edit for renaming.
class ItemDirFileIcon : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemDirFileIcon)
public:
    static constexpr QSize TileDesignSize{228, 290};
    static constexpr QSize RowDesignSize{1500, 70};

    // Takes ownership of info.
    ItemDirFileIcon(QWidget *parent, DirInfo *info, int position, const QString &listType);
    ~ItemDirFileIcon() override;

    // Lent, not handed over: the widget owns the entry, so callers must not delete it or keep it
    // longer than the widget.
    DirInfo *getDirInfo() const { return m_info; }
    QString getFileName() const;
    QString getFilePath() const;
    QString getFileType() const;
    QPixmap getFilePixmap() const;
    bool isDir() const { return getFileType() == QLatin1String("dir"); }
    // Not the current row: QMyListWidget gives a dragged entry's copy the same number at its new
    // place.
    int position() const { return m_position; }
    QString listType() const { return m_listType; }

    void setRenameMode(bool on);
    bool isRenaming() const;
    void applyNewName(const QString &newName);
    void setElidedName(const QString &name);

    QLabel *nameLabel() const { return tvFileName; }
    QLineEdit *nameEdit() const { return edtFileName; }

Q_SIGNALS:
    void signalSetNewName(int position, const QString &newName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void endRename();
    void applyEditStyle();
    QPixmap iconFor(int side) const;

    QLabel *imvIcon = nullptr;
    QLabel *tvFileName = nullptr;
    QLineEdit *edtFileName = nullptr;
    QList<QWidget *> m_scaled;
    QList<QRect> m_designRects;
    float m_xRatio = 1.0f;
    float m_yRatio = 1.0f;
    DirInfo *m_info = nullptr;
    int m_position = 0;
    QString m_listType = QStringLiteral("0");
};
