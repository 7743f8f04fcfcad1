/*
 * Pulls a Qt widget header into doc; Widgets itself returns 0.
 */
#include <QtWidgets/QWidget>

int Widgets() {
    return 0;
}
