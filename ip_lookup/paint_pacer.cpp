#include "ip_lookup/paint_pacer.h"

PaintPacer::PaintPacer(QWidget* window, std::chrono::milliseconds interval) : window_(window) {
    window_->setUpdatesEnabled(false);
    connect(&timer_, &QTimer::timeout, this, &PaintPacer::beat);
    timer_.start(interval);
}

PaintPacer::~PaintPacer() {
    timer_.stop();
    if (!window_)
        return;
    window_->setUpdatesEnabled(true);
    // Painted at once rather than scheduled: widgets that changed while updates were off stay
    // on Qt's list of dirty widgets, and Qt asks for no further paint while that list is not
    // empty, so a scheduled paint would never come and the window would keep its old picture.
    if (window_->isVisible())
        window_->repaint();
}

void PaintPacer::beat() {
    if (!window_ || !window_->isVisible())
        return;
    window_->setUpdatesEnabled(true);
    window_->repaint();
    window_->setUpdatesEnabled(false);
}
