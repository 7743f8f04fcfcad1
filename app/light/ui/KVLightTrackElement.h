#pragma once
// One segment of a light track on the screen: a box as wide as the segment's
// time at the track's time scale, coloured by its brightness (or by its
// function), with a resize grip, an editing panel, a context menu and two
// prompts. The segment's values live in the light program's track; the
// element shows them and commits every edit to the document's segment editor,
// never writing the model itself: the document records the edit and the
// record writes the model, which the element then shows. Its menu's commands
// go to the editor's segment commands; selection steps to its track.
//
// Geometry is kept in twips; the element converts to pixels at the edges.

#include "app/light/ISegmentEditor.h"
#include "app/light/LightTrack.h"
#include "app/light/ui/ElementLayout.h"
#include "app/light/ui/ISegmentCommands.h"
#include "app/light/ui/KVLightElementPanel.h"
#include "app/ui/TwipsRect.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <array>
#include <cstdint>

class QAction;
class QMenu;

namespace app {

class IUi;
class KVLightDragArea;

class KVLightTrackElement : public QWidget {
    Q_OBJECT
public:
    using Box = KVLightElementPanel::Box;

    // What an element asks of the track that holds it.
    class Host {
    public:
        virtual ~Host() = default;
        // The selection steps: a plain click, a Shift-click.
        virtual void SelectOnly(KVLightTrackElement& element) = 0;
        virtual void SelectRange(KVLightTrackElement& element) = 0;
        // The element's Selected was written.
        virtual void SelectionWritten() = 0;
        // Whether the track shows its elements' selection.
        virtual bool SelectionShown() const = 0;
        // The element's width changed (its time, or a resize drag).
        virtual void ElementResized() = 0;
        // Before one of the element's menus opens.
        virtual void MenuOpening(KVLightTrackElement& element) = 0;
        // The track's number (1..12) in the program, and where its edits and
        // commands go; nullptr when nothing takes them.
        virtual int32_t TrackNumber() const = 0;
        virtual ISegmentEditor* Editor() const = 0;
        virtual ISegmentCommands* Commands() const = 0;
    };

    // Shows segment index (1-based) of model.
    KVLightTrackElement(LightTrack& model, int32_t index, IUi& ui, QWidget* parent);
    ~KVLightTrackElement() override;

    // The segment's position in the model; the track renumbers its elements.
    int32_t Index() const { return index_; }
    void SetIndex(int32_t index) { index_ = index; }

    // The segment's values, read from the model; they are shown when it
    // announces a change (SegmentChanged).
    int32_t brightness() const;
    int32_t brightness2() const;
    QString functionCode() const;
    double time() const;
    bool Binary() const { return model_ != nullptr && model_->Binary(); }
    uint32_t LightColor() const { return model_ != nullptr ? model_->LightColor() : 0xFFFFFF; }

    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float timeScale);
    bool Selected() const { return selected_; }
    void SetSelected(bool selected);
    void SetHost(Host* host) { host_ = host; }

    // Takes the segment's values into the texts, colour and width without
    // raising anything; the layout waits for InitializeComplete.
    void Initialize(float timeScale);
    void InitializeComplete();
    // Commits the brightness, second brightness and time texts, in that order.
    void Commit();
    void Refresh() { update(); }
    // The segment's brightness with the stick at position percent and the
    // channel's trip point at tripPoint percent.
    int32_t EvaluateBrightness(int32_t position, int32_t tripPoint);

    // From the track when the model announces a change of this segment or
    // of the whole track.
    void ModelChanged(LightTrack::Field field);
    void ModelBinaryChanged();
    void ModelLightColorChanged();
    // The segment has left the model: the element asks and reads nothing more.
    void Detach();
    // Whether the element's own code is running (a handler, a call it made
    // to its track, the document or the editor, a prompt): until it
    // returns, the element must not be deleted.
    bool InUse() const { return useDepth_ > 0; }
    // The width in twips of an element of seconds at timeScale.
    static int32_t WidthFor(float timeScale, double seconds);

    // From the track when the input focus moves: into the element, out of
    // it to another control, or from one of its text boxes to another of its
    // controls.
    void FocusEntered();
    void FocusLeft();
    // Takes the focus for a command (Add, Delete, Cut, a menu): the focus
    // entry then selects this element alone, whatever modifier keys the
    // command's shortcut holds down.
    void TakeFocus();
    void FocusLeftBox(QWidget* box);
    bool HasFocusWithin() const { return hasFocus_; }

    // Position and size in twips as the track places it; the width is the
    // element's own (its time at the time scale).
    const TwipsRect& Geometry() const { return geometry_; }
    void Place(int32_t left, int32_t height);

    // What the element shows, for its owner and its tests.
    QString Text(Box box) const { return texts_[box]; }
    // The panel, created here when it was not shown yet.
    KVLightElementPanel* Panel();
    bool PanelCreated() const { return panel_ != nullptr; }
    const ElementLayout& Layout() const { return layout_; }
    KVLightDragArea* DragArea() const { return dragArea_; }
    bool SelectionShown() const { return selectionShown_; }
    QMenu* PopupMenu() const { return popup_; }
    QMenu* FunctionMenu() const { return functionMenu_; }
    QAction* Action(const char* name) const;
    // Opens the context menu as a right click does.
    void OpenPopup(const QPoint& globalPos);

signals:
    void BrightnessChanged(int32_t newValue);
    void Brightness2Changed(int32_t newValue);
    void FunctionChanged(const QString& newValue);
    void TimeChanged(double newValue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const LightSegment& Segment() const;
    // Runs call with the host, as the element's own code on the stack;
    // nothing once the element is detached.
    template <typename Call> void ToHost(Call&& call) {
        if (host_ == nullptr)
            return;
        const UseScope use(useDepth_);
        call(*host_);
    }
    // A value edit for the document; nothing without one.
    template <typename Call> void ToEditor(Call&& call) {
        ToHost([&](Host& host) {
            if (ISegmentEditor* editor = host.Editor())
                call(*editor, host.TrackNumber());
        });
    }
    // A menu command for the editor; nothing without one.
    template <typename Call> void ToCommands(Call&& call) {
        ToHost([&](Host& host) {
            if (ISegmentCommands* commands = host.Commands())
                call(*commands, host.TrackNumber());
        });
    }
    bool PasteAllowed();

    void BuildMenu();
    void CreatePanel();
    void PanelTextEdited(Box box, const QString& text);
    void SetText(Box box, const QString& text);
    void CommitBox(Box box);
    void CommitBrightness(Box box);
    void CommitTime();

    void ApplyGeometry();
    void SetWidthForTime(double seconds);
    void LayoutElement();
    void ApplyPanelLayout();
    void UpdateSelectionDisplay();
    void UpdateFunctionDisplay();
    void Recolour();
    bool AskTopTrack();

    void SelectionStep();
    void PressStep();
    // Points in twips, in the coordinates of the part pressed.
    void SurfacePress(const QPointF& pos, Qt::MouseButton button, bool step);
    void GripPress(const QPointF& pos, Qt::MouseButton button, bool step);
    void GripMove(const QPointF& pos);
    void GripRelease(Qt::MouseButton button);
    void SliderPress(const QPointF& pos, Qt::MouseButton button);
    void SlideTo(double y);
    void PreparePopup();
    void RequestFunction(const QString& code);
    void PromptBrightness();
    void PromptTime();

    // Counts the element's own calls on the stack (InUse).
    class UseScope {
    public:
        explicit UseScope(int& depth) : depth_(depth) { ++depth_; }
        ~UseScope() { --depth_; }
        UseScope(const UseScope&) = delete;
        UseScope& operator=(const UseScope&) = delete;

    private:
        int& depth_;
    };

    LightTrack* model_;
    int32_t index_;
    int useDepth_ = 0;
    IUi& ui_;
    Host* host_ = nullptr;
    float timeScale_ = 0;
    bool selected_ = false;
    bool selectionShown_ = false;
    std::array<QString, KVLightElementPanel::kBoxCount> texts_;

    bool initializing_ = false;
    bool hasFocus_ = false;
    bool commandFocus_ = false;
    bool pressGaveFocus_ = false;
    bool resizing_ = false;
    float dragWidth_ = 0;
    float grabX_ = 0;
    bool sliding_ = false;

    TwipsRect geometry_;
    ElementLayout layout_;
    int32_t panelHeight_ = ElementLayout::kPanelHeight;
    bool panelQueued_ = false;

    QColor bodyColour_ = Qt::black;
    QImage functionImage_;
    QString functionText_;

    KVLightDragArea* dragArea_;
    QPointer<KVLightElementPanel> panel_;
    QMenu* popup_ = nullptr;
    QMenu* functionMenu_ = nullptr;
};

} // namespace app
