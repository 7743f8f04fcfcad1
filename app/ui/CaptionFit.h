#pragma once
// Whether captions fit the controls that the designed layouts gave them. The
// layouts were made for the designer's font; a wider desktop font needs the
// layout scaled up by the factor that this measures.

class QWidget;

namespace app::CaptionFit {

// How many times wider widget would have to be to show its caption whole
// (labels, buttons, option buttons, check boxes, group box titles); 0 for
// other widgets.
double Shortfall(const QWidget& widget);

// The largest shortfall among root's descendants, at least 1.
double ScaleFor(const QWidget& root);

} // namespace app::CaptionFit
