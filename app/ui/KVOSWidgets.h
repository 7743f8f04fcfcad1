#pragma once
// The window-related part of KVOS: centring a form on the desktop and
// opening documents, folders and web addresses with the desktop's handler.

#include <QString>

#include <cstdint>

class QWidget;

namespace app::KVOS {

// Moves form to centre a width x height window on the desktop and gives it
// the size newWidth x newHeight (all in twips).
void CentreForm(QWidget* form, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight);

// Gives a top-level form its natural size and centres it over its owner's
// window, as dialogs open, kept inside the owner's screen; a form without an
// owner is left where it is.
void CentreOnOwner(QWidget* form);

// Opens target with the desktop's handler; the result is ignored.
void ShellOpen(const QString& target);

} // namespace app::KVOS
