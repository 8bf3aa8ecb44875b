#include "watermark/scale_arithmetic.h"

#include "app/text.h"

#include <algorithm>
#include <cmath>

int32_t shownPosition(int32_t fullSize, int scale) {
    return truncateToInt32(std::trunc(double(fullSize) * scale / 1000.0));
}

int32_t fullSizePosition(int32_t shown, int scale) {
    if (scale <= 0)
        return shown;
    // Exact integer arithmetic: shown * 1000 fits easily in 64 bits.
    const int64_t numerator = int64_t(shown) * 1000;
    const int64_t quotient = numerator / scale;
    const bool exact = numerator % scale == 0;
    const int64_t full = exact ? quotient : (numerator > 0 ? quotient + 1 : quotient - 1);
    return truncateToInt32(double(full));
}

QPoint keepInside(QPoint position, QSize markSize, QSize pictureSize) {
    const auto axis = [](int start, int length, int extent) {
        return std::max(0, std::min(start, extent - length));
    };
    return {axis(position.x(), markSize.width(), pictureSize.width()),
            axis(position.y(), markSize.height(), pictureSize.height())};
}
