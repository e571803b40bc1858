/*
 * Creates labels and buttons as children of the given parent, so Qt deletes them with it, and
 * gives each an object name by which style sheets and name-based slot connection can find it.
 */
#include "schedule/FormParts.h"

#include <QLabel>
#include <QPushButton>

namespace FormParts
{

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace FormParts
