#pragma once
// One row of the light editor's track area: the segment elements of one
// track of the light program, laid out from left to right without gaps, with
// the row's totals, the selection among its elements and a menu for its empty
// part. The segments are the model's (LightTrack): this view keeps one element
// per segment by following the model's announcements, and takes its
// elements' selection steps. Edits go to the document's segment editor and
// menu commands to the editor's segment commands, from the elements and
// from this track's own menu; the view never writes the model. In member
// names, Track stands for a segment element.

#include "app/light/LightTrack.h"
#include "app/light/ui/KVLightTrackElement.h"
#include "app/ui/TwipsRect.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QMenu;

namespace app {

class ISegmentCommands;
class ISegmentEditor;
class IUi;

class KVLightTrack : public QWidget, private KVLightTrackElement::Host {
    Q_OBJECT
public:
    explicit KVLightTrack(IUi& ui, QWidget* parent = nullptr);
    ~KVLightTrack() override;

    // The model track shown; nullptr shows an empty track.
    LightTrack* Model() const { return model_; }
    void SetModel(LightTrack* model);
    // The track's number in the program (1..12) and where its segments'
    // edits and menu commands go; either may be nullptr (nothing is done).
    void SetEditing(int32_t number, ISegmentEditor* editor, ISegmentCommands* commands);

    bool Selected() const { return selected_; }
    // Keeps only the first selected element selected.
    void SetSelected(bool selected);
    // The model's.
    bool Binary() const;
    uint32_t LightColor() const;
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float timeScale);
    int32_t ContentWidth() const { return contentWidth_; }
    float TimeLimit() const { return timeLimit_; }
    int32_t BlockCount() const;

    // The first selected element, 0 for none; a write selects exactly that one.
    int32_t SelectedIndex() const;
    void SetSelectedIndex(int32_t index);
    int32_t SelectedIndexCount() const;
    // The n-th selected element from the left, n in 1..SelectedIndexCount.
    int32_t SelectedIndices(int32_t n) const;
    // The Shift-click rule: from the first selected element to k, or from k
    // to the end of the first selected run.
    void SelectRangeTo(int32_t k);

    void Arrange();
    // While held, the segments the model inserts get no element until the
    // hold ends (or a caller asks for one), and the track is laid out once
    // then rather than after each change: a document's replay thus builds
    // each track's elements once, for the segments it ends with. The stack
    // holds its tracks while the history is frozen, when nothing is drawn.
    void HoldLayout(bool hold);
    // Lays out now what a hold has left for later, for a caller that
    // measures the track; the totals count the segments without elements too.
    void ArrangeIfStale();
    // Makes the elements a hold left unmade first.
    KVLightTrackElement* GetTrack(int32_t index);
    int32_t GetTrackCount() const { return static_cast<int32_t>(elements_.size()); }
    int32_t GetTrackLeft(int32_t index);
    int32_t GetTrackWidth(int32_t index);
    void Commit();
    void FocusOn(int32_t index);

    // Position and size in twips as the stack places it.
    const TwipsRect& Geometry() const { return geometry_; }
    void Place(const TwipsRect& geometry);

    QMenu* PopupMenu() const { return popup_; }
    // Opens the menu of the empty part as a right click there does.
    void OpenPopup(const QPoint& globalPos);

signals:
    void ContentWidthChanged();
    // A menu is about to open: the track wants the focus.
    void FocusRequested();
    // The selection among the elements changed while this track is selected,
    // or Selected was written.
    void SelectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Clear();
    void ArrangeSoon();
    // The element of segment index (1-based) in its place, initialised but
    // neither laid out nor shown.
    KVLightTrackElement* CreateElement(int32_t index);
    // Makes every element a hold left unmade, lays the track out and shows them.
    void BuildPending();
    void Renumber(size_t from);
    // Frees a removed element at once, unless its own code is running or it
    // holds the focus: then once its handlers have returned.
    void Drop(KVLightTrackElement* element);
    void SegmentInserted(int32_t index);
    void SegmentRemoved(int32_t index);
    void FocusMoved(QWidget* old, QWidget* now);
    // What the elements ask of their track.
    void SelectOnly(KVLightTrackElement& element) override;
    void SelectRange(KVLightTrackElement& element) override;
    void SelectionWritten() override;
    bool SelectionShown() const override { return selected_; }
    void ElementResized() override { ArrangeSoon(); }
    void MenuOpening(KVLightTrackElement& element) override;
    int32_t TrackNumber() const override { return number_; }
    ISegmentEditor* Editor() const override { return editor_; }
    ISegmentCommands* Commands() const override { return commands_; }
    KVLightTrackElement* ElementOf(QWidget* widget) const;
    int32_t IndexOf(QObject* sender) const;

    IUi& ui_;
    QPointer<LightTrack> model_;
    // One entry per segment of the model, in order; nullptr for a segment
    // inserted during a hold whose element is not made yet. Such a segment
    // is never selected.
    std::vector<KVLightTrackElement*> elements_;
    bool pending_ = false;
    int32_t elementCounter_ = 0;
    int32_t number_ = 0;
    ISegmentEditor* editor_ = nullptr;
    ISegmentCommands* commands_ = nullptr;
    float timeScale_ = 0;
    bool selected_ = false;
    int32_t contentWidth_ = 0;
    float timeLimit_ = 0;
    bool layoutHeld_ = false;
    bool layoutStale_ = false;
    TwipsRect geometry_;
    QMenu* popup_;
};

} // namespace app
