#pragma once
// The program's shared pictures: the window icon and the logo shown by the
// main window, the start page, the programmer page and the about box. One
// set exists per process, each picture read on first use, released at shutdown.

#include <QIcon>
#include <QPixmap>

#include <optional>

namespace app {

class BrandingForm {
public:
    // The shared set, loaded on first use.
    static BrandingForm& Shared();
    // Releases the shared set (a later use loads it again).
    static void Unload();

    const QIcon& Icon();
    const QPixmap& Logo();

private:
    BrandingForm();

    std::optional<QIcon> icon_;
    std::optional<QPixmap> logo_;
};

} // namespace app
