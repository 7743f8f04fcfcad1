// The yardsticks of the start-up benchmark: the least a Qt Widgets program does
// to show a main window, an empty QMainWindow of a given size (the benchmark
// passes KVLink.bin's window size), built with the same flags as KVLink.bin.
// With "menus" as third argument the window also gets KVLink.bin's menu bar:
// the same menus, items and shortcuts, and nothing else. That window is the
// goal's yardstick; the empty one is printed as a reference.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstdlib>
#include <cstring>

namespace {

struct Item {
    const char* caption; // "-" is a separator, "" ends a menu, ">" opens a submenu, "<" closes it
    QKeyCombination shortcut = {};
};

// KVLink.bin's menus as its main window builds them.
const Item kMenus[] = {
    {"&File"},
    {"&New", Qt::CTRL | Qt::Key_N},
    {"-"},
    {"&Open...", Qt::CTRL | Qt::Key_O},
    {"&Save", Qt::CTRL | Qt::Key_S},
    {"Save &As..."},
    {"-"},
    {"E&xit"},
    {""},
    {"&Edit"},
    {"&Undo", Qt::CTRL | Qt::Key_Z},
    {"&Redo", Qt::CTRL | Qt::Key_Y},
    {"-"},
    {"Cu&t", Qt::CTRL | Qt::Key_X},
    {"&Copy", Qt::CTRL | Qt::Key_C},
    {"&Paste", Qt::CTRL | Qt::Key_V},
    {"&Delete", Qt::Key_Delete},
    {""},
    {"&Options"},
    {"Automatically Check for &Updates"},
    {"-"},
    {""},
    {"&Help"},
    {">"},
    {"&Troubleshooting"},
    {"Power &Cycle KVLink-Attached Device"},
    {"Reinstall KVLink &Drivers"},
    {"Reprogram KVLink &EEPROM"},
    {">"},
    {"&Restart KVLink"},
    {"In &Debug Mode"},
    {"&Normally"},
    {"<"},
    {"<"},
    {"&About..."},
    {""},
};

void AddMenus(QMenuBar* bar) {
    QMenu* menu = nullptr;
    QList<QMenu*> open;
    bool opening = false;
    for (const Item& item : kMenus) {
        const QString caption = QString::fromLatin1(item.caption);
        if (caption.isEmpty()) {
            menu = nullptr;
        } else if (caption == QLatin1String(">")) {
            opening = true;
        } else if (caption == QLatin1String("<")) {
            menu = open.takeLast();
        } else if (menu == nullptr) {
            menu = bar->addMenu(caption);
        } else if (opening) {
            open.append(menu);
            menu = menu->addMenu(caption);
            opening = false;
        } else if (caption == QLatin1String("-")) {
            menu->addSeparator();
        } else {
            menu->addAction(caption)->setShortcut(item.shortcut);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    if (argc >= 4 && std::strcmp(argv[3], "menus") == 0)
        AddMenus(window.menuBar());
    if (argc >= 3)
        window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return application.exec();
}
