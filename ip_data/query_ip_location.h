#pragma once

#include "app/fetch_url.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

// Asks the IP location page of host (scheme and host) where addressText lies, and hands one
// result block (GBK bytes) to appendText for every location line of the answer, in page
// order. 1 when the page had text, whether or not it held a location; 0 when the fetch failed
// or the page was empty, and then nothing was appended.
int32_t QueryIpLocation(const QByteArray& host, const QByteArray& addressText,
                        const std::function<void(const QByteArray&)>& appendText,
                        const FetchOptions& options = {});
