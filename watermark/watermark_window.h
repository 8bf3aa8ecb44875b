#pragma once

#include "app/app_context.h"

#include <QDialog>

class WatermarkWindow : public QDialog {
    Q_OBJECT
public:
    explicit WatermarkWindow(AppContext context, QWidget* parent = nullptr);

private:
    AppContext context_;
};
