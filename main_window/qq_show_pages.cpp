/*
 * Builds the small HTML pages the QQ Show browser shows on failure, wrapping each message in one
 * styled page with a UTF-8 charset.
 */
#include "main_window/qq_show_pages.h"

namespace {

QString page(const QString& body) {
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                          "<body style=\"margin: 8px; background: #ffffff; color: #10263c; "
                          "font: 12px 'AR PL UMing CN', serif;\">%1</body></html>")
        .arg(body);
}

} // namespace

QString qqShowMissingPage(const QString& number) {
    // The number is HTML-escaped, so any markup in it shows as plain text.
    return page(QStringLiteral("<p>没有找到 QQ 号 %1 的 QQ 秀</p>").arg(number.toHtmlEscaped()));
}

QString qqShowUnreachablePage(int httpStatus, const QString& error) {
    // A positive status shows as "HTTP n"; 0 or less falls back to the engine's error text, which
    // is escaped as well.
    const QString detail =
        httpStatus > 0 ? QStringLiteral("服务回答 HTTP %1").arg(httpStatus) : error;
    return page(QStringLiteral("<p>连接不上 QQ 秀服务，请检查网络</p>"
                               "<p style=\"font-size: 10px; color: #5b6b7b;\">%1</p>")
                    .arg(detail.toHtmlEscaped()));
}
