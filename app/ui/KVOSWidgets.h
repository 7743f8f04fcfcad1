#pragma once
// The window-related part of KVOS: centring a form on the desktop and
// opening documents, folders and web addresses with the desktop's handler.

#include <QString>

#include <cstdint>

class QWidget;

namespace kvapp::KVOS {

// Moves form to centre a width x height window on the desktop and gives it
// the size newWidth x newHeight (all in twips).
void CentreForm(QWidget* form, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight);

// Opens target with the desktop's handler; the result is ignored.
void ShellOpen(const QString& target);

} // namespace kvapp::KVOS
