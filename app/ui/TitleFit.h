#pragma once
// Windows wide enough for their titles. A window manager shortens a title
// that does not fit between the title bar's icon and buttons ("Controller…
// figuration"), so a dialog sized only for its contents loses its name.

class QWidget;

namespace app::TitleFit {

// The width a window needs for its title bar to show its title whole: the
// title in a bold face (as title bars draw it) with room for the icon and
// the buttons beside it.
int NeededWidth(const QWidget& window);

// Makes the window's layout (a message box's too) at least that wide; call
// it once the title and the contents are set.
void Apply(QWidget& window);

} // namespace app::TitleFit
