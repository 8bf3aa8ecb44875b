// The start-up baseline: a bare Qt program that shows one empty 464 x 379 window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("BareWindow"));
    window.setGeometry(50, 50, 464, 379);
    window.show();
    return app.exec();
}
