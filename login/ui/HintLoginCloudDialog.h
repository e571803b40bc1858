#pragma once

#include <QDialog>

// The hint shown after a failed organisation sign-in.
class HintLoginCloudDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HintLoginCloudDialog)
public:
    explicit HintLoginCloudDialog(QWidget *parent = nullptr);
};
