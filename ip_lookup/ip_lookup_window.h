#pragma once

#include "app/app_context.h"

#include <QDialog>

class IpLookupWindow : public QDialog {
    Q_OBJECT
public:
    explicit IpLookupWindow(AppContext context, QWidget* parent = nullptr);

private:
    AppContext context_;
};
