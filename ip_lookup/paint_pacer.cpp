#include "ip_lookup/paint_pacer.h"

PaintPacer::PaintPacer(QWidget* window, std::chrono::milliseconds interval) : window_(window) {
    window_->setUpdatesEnabled(false);
    connect(&timer_, &QTimer::timeout, this, &PaintPacer::Beat);
    timer_.start(interval);
}

PaintPacer::~PaintPacer() {
    timer_.stop();
    if (window_)
        window_->setUpdatesEnabled(true); // schedules a paint of the whole window
}

void PaintPacer::Beat() {
    if (!window_ || !window_->isVisible())
        return;
    window_->setUpdatesEnabled(true);
    window_->repaint();
    window_->setUpdatesEnabled(false);
}
