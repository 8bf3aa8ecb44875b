#include "ip_lookup/ip_lookup_window.h"

#include "app/layout.h"

IpLookupWindow::IpLookupWindow(AppContext context, QWidget* parent) : QDialog(parent), context_(context) {
    SetUpWindow(this, QStringLiteral("IP地址在线查询系统"), 380, 359);
}
