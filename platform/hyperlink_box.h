#pragma once

#include <QLabel>
#include <QUrl>

class Desktop;

// A link-like caption that opens its target address in the default web browser when
// clicked, with no code of the window behind it; says so when no browser took it.
class HyperlinkBox : public QLabel {
    Q_OBJECT
public:
    HyperlinkBox(const QString& caption, Desktop& desktop, QWidget* parent = nullptr);

    QUrl target() const { return target_; }
    void setTarget(const QUrl& target) { target_ = target; }

    // What a click does.
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Desktop& desktop_;
    QUrl target_;
};
