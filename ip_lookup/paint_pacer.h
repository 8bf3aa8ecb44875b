#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

// Paints a window at a steady pace while a long loop changes it many times a second: between
// beats the window ignores paint requests, and each beat paints the whole window at once.
// Painting after every single change would cost more than the loop's own work, and nobody
// sees more than a few dozen frames a second anyway. Input is not affected.
class PaintPacer : public QObject {
public:
    explicit PaintPacer(QWidget* window,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(40));
    // Paints once more, at once, with everything that changed since the last beat, and leaves
    // the window painting normally again.
    ~PaintPacer() override;

private:
    void beat();

    QPointer<QWidget> window_;
    QTimer timer_;
};
