// The command-line baseline: a bare Qt Core program that makes its application object, prints
// one line and ends.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::puts("bare 1.0.0");
    return 0;
}
