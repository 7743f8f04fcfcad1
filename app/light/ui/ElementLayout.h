#pragma once
// Where a segment element puts its grip, its editing panel and its selection
// rectangle for a given size, in twips. A narrow element shows the slider
// alone, a narrower one nothing; a disabled one never shows the panel.

#include <cstdint>

namespace app {

struct ElementLayout {
    static constexpr int32_t kGripWidth = 135;
    static constexpr int32_t kPanelWidth = 1875;
    static constexpr int32_t kPanelHeight = 1395;
    static constexpr int32_t kPanelHeightWithoutFunction = 795;
    static constexpr int32_t kStripWidth = 180;

    bool gripVisible = false;
    int32_t gripLeft = 0;
    bool full = false;         // the whole panel with its text boxes
    bool shown = false;        // at least the slider strip
    bool withFunction = false; // the panel with the second brightness and the function bar
    double panelLeft = 0;
    double panelTop = 0;
    int32_t panelWidth = 0;
    int32_t panelHeight = 0;
    int32_t selectionWidth = 0;

    // width and height: the element's inner size; panelHeight: the panel's
    // height from the previous layout (kPanelHeight before the first).
    static ElementLayout Compute(int32_t width, int32_t height, int32_t panelHeight, bool enabled,
                                 bool hasFunction);
};

} // namespace app
