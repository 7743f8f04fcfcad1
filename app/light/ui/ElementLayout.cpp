/*
 * Chooses an element's visible parts from its size and centres the panel in the width left beside
 * the grip.
 */
#include "app/light/ui/ElementLayout.h"

namespace app {

ElementLayout ElementLayout::Compute(int32_t width, int32_t height, int32_t panelHeight, bool enabled,
                                     bool hasFunction) {
    ElementLayout layout;
    layout.gripVisible = width >= kGripWidth;
    layout.gripLeft = width - kGripWidth;
    const int32_t avail = layout.gripVisible ? width - kGripWidth : width;
    const bool fits = panelHeight <= height;
    // With the grip's 135 taken off, the full panel needs a width of 2010 and the strip 315. At
    // 2009 avail is 1874, which leaves the strip alone.
    layout.full = avail >= kPanelWidth && fits && enabled;
    layout.shown = avail >= kStripWidth && fits && enabled;
    layout.withFunction = hasFunction && layout.full;
    layout.panelWidth = layout.full ? kPanelWidth : kStripWidth;
    layout.panelHeight = layout.withFunction ? kPanelHeight : kPanelHeightWithoutFunction;
    layout.panelLeft = (avail - layout.panelWidth) / 2.0;
    layout.panelTop = (height - layout.panelHeight) / 2.0;
    layout.selectionWidth = layout.gripVisible ? width - kGripWidth : 0;
    return layout;
}

} // namespace app
