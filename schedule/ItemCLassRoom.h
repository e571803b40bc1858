#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QPushButton;

// One class of the teacher as a toggle cell of the regular-course dialog.
class ItemCLassRoom final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemCLassRoom)
public:
    static constexpr QSize DesignSize{180, 80};

    ItemCLassRoom(QWidget *parent, QString classroomId, QString classroomName);

    // Sets the state and reports it, changed or not.
    void setSelected(bool on);
    bool isSelected() const { return isSelect; }
    QString getClassroomId() const { return classroomId; }
    QString getClassroomName() const { return classroomName; }

Q_SIGNALS:
    void signalSelectClassroom(QString classroomId, QString classroomName, bool isSelect);

public Q_SLOTS:
    void on_btnClass_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();

    QPushButton *btnClass = nullptr;
    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    bool isSelect = false;
    QString classroomName;
    QString classroomId;
};
