#pragma once

#include "app/app_context.h"

#include <QDialog>

class ResizeWindow : public QDialog {
    Q_OBJECT
public:
    explicit ResizeWindow(AppContext context, QWidget* parent = nullptr);

private:
    AppContext context_;
};
