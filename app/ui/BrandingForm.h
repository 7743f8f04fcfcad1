#pragma once
// The program's shared pictures: the window icon and the logo shown by the
// main window, the start page, the programmer page and the about box. One
// set exists per process, loaded on first use and released at shutdown.

#include <QIcon>
#include <QPixmap>

namespace kvapp {

class BrandingForm {
public:
    // The shared set, loaded on first use.
    static BrandingForm& Shared();
    // Releases the shared set (a later use loads it again).
    static void Unload();

    const QIcon& Icon() const { return icon_; }
    const QPixmap& Logo() const { return logo_; }

private:
    BrandingForm();

    QIcon icon_;
    QPixmap logo_;
};

} // namespace kvapp
