/*
 * Draws one page as two stacked pictures with a numbered caption, and lets its name be edited in
 * place. Caption and editor share the same area, and the edit and complete buttons switch between
 * them. The unscaled pixmaps and design rectangles are kept, so that each resize computes from the
 * originals. Renaming updates the row at once and then emits a signal, while deleting only emits
 * one.
 */
#include "tiles/PageManagerItemView.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PageManagerItemView::PageManagerItemView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PageManagerItemView"));
    resize(500, 340);
    // Returns the widget with its own type, so the result can be assigned straight to the matching
    // member.
    auto make = [](auto *w, const char *name, const QRect &r, const QString &style) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(r);
        w->setStyleSheet(style);
        return w;
    };
    groupBox = make(new QGroupBox(this), "groupBox", {0, 0, 500, 340}, QStringLiteral("background: #000000;"));
    gbGroup = make(new QGroupBox(groupBox), "gbGroup", {0, 10, 492, 270}, QStringLiteral("background: #DE6F6F;"));
    iconBg = make(new QLabel(gbGroup), "iconBg", {2, 2, 488, 266}, QStringLiteral("background: #ffffff;"));
    // Same rectangle as iconBg but created later, so it lies on top. Its transparent background
    // lets the lower picture show through.
    iconAbove = make(new QLabel(gbGroup), "iconAbove", {2, 2, 488, 266}, QStringLiteral("background: #00000000;"));
    groupName = make(new QGroupBox(groupBox), "groupName", {0, 290, 490, 39}, QString());
    groupName->setAlignment(Qt::AlignHCenter);
    label = make(new QLabel(groupName), "label", {35, 0, 455, 39}, QString());
    label->setAlignment(Qt::AlignCenter);
    // Page names are the teacher's own text: never rich text.
    label->setTextFormat(Qt::PlainText);
    btnEdit = make(new QPushButton(groupName), "btnEdit", {0, 7, 30, 30},
                   QStringLiteral("border-image: url(:/res/image/btn_page_item_edit.png);"));
    btnDelete = make(new QPushButton(groupBox), "btnDelete", {469, 0, 30, 30},
                     QStringLiteral("border-image: url(:/res/image/btn_page_item_delete.png);\nbackground: #00000000;"));
    // Covers the same rectangle as groupName, so only one of the two may be visible at a time.
    groupEdit = make(new QGroupBox(groupBox), "groupEdit", {0, 290, 490, 39}, QString());
    lineEdit = make(new QLineEdit(groupEdit), "lineEdit", {20, 0, 420, 39}, QStringLiteral("background:#00000000;"));
    btnComplete =
        make(new QPushButton(groupEdit), "btnComplete", {445, 2, 35, 35},
             QStringLiteral("border-image: url(:/res/image/btn_page_edit_complete.png);\nbackground:#00000000;"));
    for (QPushButton *b : {btnEdit, btnDelete, btnComplete})
        b->setFocusPolicy(Qt::NoFocus);
    connect(btnDelete, &QPushButton::clicked, this, &PageManagerItemView::on_btnDelete_clicked);
    connect(btnEdit, &QPushButton::clicked, this, &PageManagerItemView::on_btnEdit_clicked);
    connect(btnComplete, &QPushButton::clicked, this, &PageManagerItemView::on_btnComplete_clicked);
    connect(lineEdit, &QLineEdit::returnPressed, this, &PageManagerItemView::on_btnComplete_clicked);
    scaledWidgets = {iconBg, iconAbove, groupBox, gbGroup, label, btnEdit, lineEdit, groupName, btnDelete,
                     groupEdit, btnComplete};
    // Taken while the widgets still have their design geometry; entry i of one list belongs to
    // entry i of the other.
    for (QWidget *w : qAsConst(scaledWidgets))
        designRects.append(w->geometry());
    groupName->show();
    groupEdit->hide();
    // QLineEdit applies this limit to text set by code as well as to typing.
    lineEdit->setMaxLength(kNameMax);
}

QString PageManagerItemView::caption() const
{
    return label->text();
}

void PageManagerItemView::setPageInfo(const QString &name, const QPixmap &page, const QPixmap &background, int index,
                                      bool deletable)
{
    // The index must be stored before setPageName(), which builds the caption from it.
    pageIndex = index;
    pagePixmap = page;
    backgroundPixmap = background;
    setPageName(name);
    showPictures();
    btnDelete->setVisible(deletable);
}

void PageManagerItemView::setPageName(const QString &name)
{
    pageName = name;
    // Index 0 with the name Maths gives 1.Maths. The name goes in last, so a %1 inside it is not
    // taken for a marker.
    label->setText(QStringLiteral("%1.%2").arg(pageIndex + 1).arg(name));
}

void PageManagerItemView::setPagePixmap(const QPixmap &pixmap)
{
    pagePixmap = pixmap;
    showPictures();
}

void PageManagerItemView::setBackgroundPixmap(const QPixmap &pixmap)
{
    backgroundPixmap = pixmap;
    showPictures();
}

void PageManagerItemView::showPictures()
{
    auto fit = [](QLabel *l, const QPixmap &p) {
        // Scales to device pixels: a 488 x 266 label and a pixmap of ratio 2 give 976 x 532. A
        // null pixmap is passed on as it is and empties the label.
        l->setPixmap(p.isNull() ? p : p.scaled(l->size() * p.devicePixelRatio(), Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation));
    };
    fit(iconBg, backgroundPixmap);
    fit(iconAbove, pagePixmap);
}

void PageManagerItemView::on_btnEdit_clicked()
{
    // Shown before setFocus(), as a hidden widget cannot take the keyboard focus right away.
    groupEdit->show();
    groupName->hide();
    // Takes the bare name, not the caption, so the number never becomes part of it.
    lineEdit->setText(pageName);
    lineEdit->setFocus();
}

void PageManagerItemView::on_btnComplete_clicked()
{
    // Both the Return key and the button lead here; once the editor is closed, a further call must
    // not report the rename again.
    if (groupEdit->isHidden())
        return;
    groupEdit->hide();
    groupName->show();
    // Surrounding spaces are dropped, and an empty name is accepted. The signal below carries the
    // trimmed name.
    setPageName(lineEdit->text().trimmed());
    Q_EMIT signalEditName(pageIndex, pageName);
}

void PageManagerItemView::on_btnDelete_clicked()
{
    Q_EMIT signalOnItemDelete(pageIndex);
}

void PageManagerItemView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At 250 x 170 both scales are 0.5: the delete button moves from x = 469 to 234 and shrinks to
    // 15 x 15, and the font becomes 14 pixels.
    xScale = width() / 500.0f;
    yScale = height() / 340.0f;
    for (int i = 0; i < scaledWidgets.size(); ++i) {
        const QRect &d = designRects.at(i);
        scaledWidgets.at(i)->setGeometry(int(d.x() * xScale), int(d.y() * yScale), int(d.width() * xScale),
                                         int(d.height() * yScale));
    }
    const QString style =
        QStringLiteral("font-size: %1px;                color:%2;").arg(int(28 * xScale)).arg(QStringLiteral("#ffffff"));
    label->setStyleSheet(style);
    // A new style sheet replaces the old one entirely, so the transparent background has to be
    // given again.
    lineEdit->setStyleSheet(style + QStringLiteral("background:#00000000;"));
    // Comes last because the pictures are fitted to the label sizes set above.
    showPictures();
}

void PageManagerItemView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The name editor needs the popup to be the active window to get keys.
    window()->activateWindow();
}
