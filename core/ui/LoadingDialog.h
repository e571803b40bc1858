#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>

class QFrame;
class QLabel;
class QMovie;

// The busy overlay: an animated picture, alone or above a line of text. The picture plays only
// while the overlay is shown.
class LoadingDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingDialog)
public:
    static constexpr QSize DesignSize{730, 490};

    explicit LoadingDialog(QWidget *parent = nullptr);
    ~LoadingDialog() override;

    // Switches to the text face, with text under the animation.
    void setLoadingText(const QString &text);
    // Centres the dialog on area (global coordinates) and shows it.
    void showInRect(const QRect &area);
    // While true (the default) a press outside the overlay closes it; while false every press is swallowed.
    void setCloseOnOutsidePress(bool on) { m_closeOnOutsidePress = on; }
    bool closesOnOutsidePress() const { return m_closeOnOutsidePress; }

    QMovie *movie() const { return m_movie; }
    bool isTextFace() const;

public Q_SLOTS:
    void resolutionRatioChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyStyles();
    QLabel *movieLabel() const;
    void scaleMovie();

    CanvasScaler m_canvas;
    QFrame *frame = nullptr;
    QLabel *tlLoading = nullptr;
    QFrame *frame_2 = nullptr;
    QLabel *tlLoading_2 = nullptr;
    QLabel *label = nullptr;
    QMovie *m_movie = nullptr;
    bool m_closeOnOutsidePress = true;
};
