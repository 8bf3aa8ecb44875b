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

int fittedScale(QSize picture, QSize view) {
    if (picture.isEmpty() || view.isEmpty())
        return 1000;
    // Rounded down, so the shown sides (rounded to whole pixels) never pass the view's.
    const int64_t across = int64_t(view.width()) * 1000 / picture.width();
    const int64_t down = int64_t(view.height()) * 1000 / picture.height();
    return int(std::clamp<int64_t>(std::min(across, down), 1, 1000));
}

int lowestScale(QSize picture) {
    const int64_t longSide = std::max(picture.width(), picture.height());
    if (longSide <= 0)
        return 1;
    // Rounded up, so the long side shown is not below the smallest.
    const int64_t lowest = (int64_t(kSmallestShownSide) * 1000 + longSide - 1) / longSide;
    return int(std::clamp<int64_t>(lowest, 1, 1000));
}
