/*
 * Shows one entry of a listing as an icon with its name, laid out as a wide row for list type "1"
 * and as a tile otherwise. Geometry is laid down once at design size, and resizeEvent scales it to
 * the real size along with the fonts and the icon. Renaming swaps the label for a line edit; when
 * the edit ends, a changed name is only reported by signal. The entry's data and label stay as
 * they are until applyNewName is called.
 */
#include "filemanager/ItemDirFileIcon.h"

#include "core/DirInfo.h"
#include "core/FileUtils.h"
#include "filemanager/FileEntryRules.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>

#include <cmath>

ItemDirFileIcon::ItemDirFileIcon(QWidget *parent, DirInfo *info, int position, const QString &listType)
    : QWidget(parent), m_info(info), m_position(position), m_listType(listType)
{
    setObjectName(QStringLiteral("ItemDirFileIcon"));
    setWindowTitle(QStringLiteral("Form"));
    // The entry takes over the info and its destructor deletes it, so any earlier parent must let
    // go of it. An empty one stands in for null, which spares the getters a check.
    if (m_info)
        m_info->setParent(nullptr);
    else
        m_info = new DirInfo(nullptr, nullptr);
    imvIcon = new QLabel(this);
    imvIcon->setObjectName(QStringLiteral("imvIcon"));
    tvFileName = new QLabel(this);
    tvFileName->setObjectName(QStringLiteral("tvFileName"));
    // Names come from the Android side: never rich text.
    tvFileName->setTextFormat(Qt::PlainText);
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));

    const bool row = m_listType == QLatin1String("1");
    resize(row ? RowDesignSize : TileDesignSize);
    if (row) {
        imvIcon->setGeometry(26, 5, 60, 60);
        tvFileName->setGeometry(109, 20, 1500, 50);
        tvFileName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        edtFileName->setGeometry(104, 0, 1500, 70);
        edtFileName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        imvIcon->setGeometry(45, 33, 138, 138);
        tvFileName->setGeometry(43, 185, 145, 91);
        tvFileName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        edtFileName->setGeometry(43, 185, 145, 51);
        edtFileName->setAlignment(Qt::AlignCenter);
    }
    // Focus loss is delivered to the line edit and not to this widget, so a filter is needed to
    // see it.
    edtFileName->installEventFilter(this);
    edtFileName->setFocusPolicy(Qt::ClickFocus);
    // Being hidden is also the sign that no rename is going on; isRenaming and endRename rely on
    // it.
    edtFileName->hide();
    tvFileName->setWordWrap(true);
    setElidedName(getFileName());
    imvIcon->setAlignment(Qt::AlignCenter);
    // This list and m_designRects are paired by index in resizeEvent. The rectangles must be taken
    // here, before any scaling has changed them.
    m_scaled = {imvIcon, tvFileName, edtFileName};
    for (QWidget *w : m_scaled)
        m_designRects << w->geometry();
}

ItemDirFileIcon::~ItemDirFileIcon()
{
    delete m_info;
}

QString ItemDirFileIcon::getFileName() const { return m_info->getName(); }
QString ItemDirFileIcon::getFilePath() const { return m_info->getPath(); }
QString ItemDirFileIcon::getFileType() const { return m_info->getType(); }
QPixmap ItemDirFileIcon::getFilePixmap() const { return m_info->getPixmap(); }

QPixmap ItemDirFileIcon::iconFor(int side) const
{
    QPixmap pm = getFilePixmap();
    // Entries with the same source picture share one scaled copy per size. Whether it is a folder
    // belongs in the key, because a folder may get the substitute picture below while a file with
    // the same source does not.
    const QString key = QStringLiteral("lumora-entry-%1-%2-%3").arg(pm.cacheKey()).arg(side).arg(isDir());
    QPixmap scaled;
    if (QPixmapCache::find(key, &scaled))
        return scaled;
    if (!pm.isNull())
        scaled = pm.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without an icon theme the system's folder picture can be blank.
    if (isDir() && (scaled.isNull() || !FileUtils::isPixmapVisible(scaled)))
        scaled = QPixmap(QStringLiteral(":/res/image/android_file_folder.svg"))
                     .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmapCache::insert(key, scaled);
    return scaled;
}

void ItemDirFileIcon::applyEditStyle()
{
    const bool row = m_listType == QLatin1String("1");
    // A row at half its design height gets int(26 * 0.5) = 13 pixels. The lower limit of 1 keeps a
    // tiny widget from asking for a font of size 0.
    const int px = std::max(1, int((row ? 26 : 28) * m_yRatio));
    edtFileName->setStyleSheet(
        row ? QStringLiteral("QLineEdit{font-size:%1px;color:#333333;background:white;border:1px solid #CCCCCC;"
                             "padding-left:%2px;padding-right:%2px;}")
                  .arg(px)
                  .arg(int(5 * m_xRatio))
            : QStringLiteral("QLineEdit{font-size:%1px;color:#333333;border:1px solid #333333;}").arg(px));
}

void ItemDirFileIcon::setRenameMode(bool on)
{
    if (on) {
        // resizeEvent refreshes this style only during a rename, so it has to be brought up to
        // date when one starts.
        applyEditStyle();
        tvFileName->hide();
        edtFileName->setText(getFileName());
        edtFileName->show();
        edtFileName->selectAll();
        // The edit must be shown before it can take the focus, and it needs the focus because
        // losing it is what ends the rename.
        edtFileName->setFocus(Qt::OtherFocusReason);
        return;
    }
    endRename();
}

bool ItemDirFileIcon::isRenaming() const
{
    // isHidden looks at the edit's own state; isVisible would also be false whenever the window
    // around it is not on screen.
    return !edtFileName->isHidden();
}

void ItemDirFileIcon::endRename()
{
    // Focus loss after the edit already ended (hide moves the focus) must not send twice.
    if (edtFileName->isHidden())
        return;
    tvFileName->show();
    edtFileName->hide();
    const QString text = edtFileName->text();
    // An empty or unchanged name ends the edit without a signal, and the label still shows the old
    // name.
    if (!text.isEmpty() && text != getFileName())
        Q_EMIT signalSetNewName(m_position, text);
}

void ItemDirFileIcon::applyNewName(const QString &newName)
{
    const QString old = getFilePath();
    m_info->setName(newName);
    // An ending "/" is carried over, so the path keeps the form it had. The name is appended
    // directly, so the parent folder has to bring its own "/".
    m_info->setPath(FileEntryRules::parentFolder(old) + newName
                    + (old.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString()));
    // Called after the name and path are in place, since it is given nothing but the info.
    FileEntryRules::setSortKeys(m_info);
    setElidedName(newName);
}

// Splits the name by hand into two lines: the characters that fit, then the rest, shortened with
// "…" if it is too wide. With a label 145 wide and characters of 28, five fit (140) and the sixth
// (168) starts the second line.
void ItemDirFileIcon::setElidedName(const QString &name)
{
    const int pixelSize = std::max(1, int(28 * m_yRatio));
    QFont font = tvFileName->font();
    font.setPixelSize(pixelSize);
    tvFileName->setFont(font);
    const int width = tvFileName->width();
    const QFontMetrics fm(font);
    QString first;
    int sum = 0;
    int i = 0;
    for (; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A space counts as half the font size, 14 at 28 pixels, whatever the font's own advance
        // is.
        const int w = c == QLatin1Char(' ') ? pixelSize / 2 : fm.horizontalAdvance(c);
        if (sum + w > width)
            break;
        sum += w;
        first += c;
    }
    QString second = name.mid(i);
    // The width is reduced by that of one "…", although elidedText already makes room for its own,
    // which leaves a margin at the end of the line.
    if (fm.horizontalAdvance(second) > width)
        second = fm.elidedText(second, Qt::ElideRight, width - fm.horizontalAdvance(QStringLiteral("…")));
    tvFileName->setText(first + QLatin1Char('\n') + second);
}

bool ItemDirFileIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtFileName && event->type() == QEvent::FocusOut)
        endRename();
    // The event is passed on, so the line edit still does its own focus handling.
    return QWidget::eventFilter(watched, event);
}

void ItemDirFileIcon::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter && edtFileName->hasFocus()) {
        // Dropping the focus brings a FocusOut to eventFilter, which calls endRename, so this key
        // and a click elsewhere end the edit in the same way.
        edtFileName->clearFocus();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ItemDirFileIcon::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool row = m_listType == QLatin1String("1");
    const QSize design = row ? RowDesignSize : TileDesignSize;
    // The ratios compare the present size with the design size, and applyEditStyle and
    // setElidedName read them too, so they are set before anything else is scaled.
    m_xRatio = float(width()) / float(design.width());
    m_yRatio = float(height()) / float(design.height());
    for (int i = 0; i < m_scaled.size(); ++i) {
        const QRect r = m_designRects.at(i);
        // Scaling starts from the design rectangle each time, so rounding does not add up over
        // many resizes. Positions round down and sizes up: at half height the tile's label, y 185
        // and height 91, gets 92 and 46.
        m_scaled.at(i)->setGeometry(int(r.x() * m_xRatio), int(r.y() * m_yRatio),
                                    int(std::ceil(r.width() * m_xRatio)), int(std::ceil(r.height() * m_yRatio)));
    }
    // Fonts and palettes rather than style sheets: a listing can make thousands of entries.
    const int px = std::max(1, int((row ? 26 : 28) * m_yRatio));
    QFont font = tvFileName->font();
    font.setPixelSize(px);
    tvFileName->setFont(font);
    QPalette pal = tvFileName->palette();
    pal.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    tvFileName->setPalette(pal);
    // The edit is styled by a style sheet and not by the font set above, so an open one needs its
    // own update.
    if (isRenaming())
        applyEditStyle();
    // The icon is a square that follows the height alone: a tile at half height asks for 69
    // pixels.
    imvIcon->setPixmap(iconFor(std::max(1, int((row ? 60 : 138) * m_yRatio))));
    // This comes last because the split depends on the label width set in the loop above.
    setElidedName(getFileName());
}
