// The yardstick of the start-up benchmark: the least a Qt Widgets program does
// to show a main window, an empty QMainWindow of a given size (the benchmark
// passes KVLink.bin's window size), built with the same flags as KVLink.bin.

#include <QApplication>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    if (argc >= 3)
        window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return application.exec();
}
