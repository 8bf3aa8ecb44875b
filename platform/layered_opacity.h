#pragma once

#include <cstdint>

class QWidget;

// A window drawn whole at one opacity, given as the alpha byte of a layered window:
// 0 invisible, 255 opaque.
class LayeredOpacity {
public:
    explicit LayeredOpacity(QWidget& window) : window_(window) {}

    void setAlpha(uint8_t alpha);
    // Fully opaque again.
    void clear();

private:
    QWidget& window_;
};
