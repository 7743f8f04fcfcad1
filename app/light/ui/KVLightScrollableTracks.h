#pragma once
// The light editor's track area: tracks stacked one above the other in a
// black container, only the visible ones shown and sharing its height, all
// scrolled together by one scroll bar and zoomed together by one time scale
// (twips per second). One track is the selected one. Each track is told its
// number, the document's segment editor and the editor's segment commands,
// where its segments' edits and menu commands go.
//
// Zooming and bringing a segment into view run inside a freeze of the
// document's history, so the editor draws the re-layout once.

#include <QWidget>

#include <cstdint>
#include <vector>

class QScrollBar;

namespace app {

class History;
class ISegmentCommands;
class ISegmentEditor;
class IUi;
class KVLightTrack;

class KVLightScrollableTracks : public QWidget {
    Q_OBJECT
public:
    explicit KVLightScrollableTracks(IUi& ui, QWidget* parent = nullptr);
    ~KVLightScrollableTracks() override;

    // The document's history; required before any zoom or FocusOn.
    void Initialize(History* history);
    // Where every track's segment edits and menu commands go.
    void SetEditing(ISegmentEditor* editor, ISegmentCommands* commands);

    int32_t TrackCount() const { return static_cast<int32_t>(tracks_.size()); }
    void SetTrackCount(int32_t count);
    // index in 1..TrackCount.
    KVLightTrack* track(int32_t index) const;
    bool TrackVisible(int32_t index) const;
    void SetTrackVisible(int32_t index, bool visible);
    int32_t SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int32_t index);
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float timeScale);
    // All tracks' blocks, visible or not.
    int32_t BlockCount() const;

    // Scrolls segment elementIndex of track trackIndex into view and gives it
    // the focus; nothing when either is 0.
    void FocusOn(int32_t trackIndex, int32_t elementIndex);
    void FocusOnSelection();
    void ZoomIn();
    void ZoomOut();
    void ZoomToDefault();
    void ZoomToFit();
    static float ClampZoom(float value);

    QScrollBar* HScroll() const { return scroll_; }
    QWidget* Container() const { return container_; }
    // Twips per scroll step, and how far the tracks are shifted to the left.
    float ScrollUnit() const { return scrollUnit_; }
    int32_t ScrollOffset() const { return scrollOffset_; }
    // The container's width and height in twips.
    int32_t VisibleWidth() const { return containerWidth_; }
    int32_t VisibleHeight() const { return containerHeight_; }

signals:
    // The selected track, or the selection among its segments, changed.
    void SelectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KVLightTrack* CreateTrack(int32_t index);
    void HoldLayout(bool hold);
    void ArrangeTracks();
    int32_t MaxContentWidth() const;
    void UpdateScrollSteps();
    void UpdateScroll();
    void FocusMoved(QWidget* now);

    IUi& ui_;
    History* history_ = nullptr;
    ISegmentEditor* editor_ = nullptr;
    ISegmentCommands* commands_ = nullptr;
    bool layoutHeld_ = false;
    QWidget* container_;
    QScrollBar* scroll_;
    std::vector<KVLightTrack*> tracks_;
    std::vector<bool> trackVisible_;
    float timeScale_ = 0;
    int32_t selectedIndex_ = 0;
    int32_t contentWidth_ = 0;
    float scrollUnit_ = 1;
    int32_t scrollOffset_ = 0;
    int32_t containerWidth_ = 0;
    int32_t containerHeight_ = 0;
    bool zooming_ = false;
};

} // namespace app
