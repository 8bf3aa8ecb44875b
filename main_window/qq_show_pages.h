#pragma once

#include <QString>

// The short pages the QQ Show box shows instead of the engine's own error pages.

// The service answered that it has no QQ Show for this number (HTTP 404).
QString qqShowMissingPage(const QString& number);

// The service could not be reached (no network, a name that does not resolve, a time-out),
// or answered with another error status (httpStatus, 0 when there was no answer); error, the
// engine's word for it, is shown in small text.
QString qqShowUnreachablePage(int httpStatus, const QString& error);
