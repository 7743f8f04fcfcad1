#pragma once
// The Tressel editor ("KVLink.TresselControl"): the two programs side by
// side, each in its frame with its four buttons ("Download from Tressel",
// "Upload to Tressel", "Load from Disk", "Save to Disk"), its length in
// seconds and its transfer percentage, and the controller's configuration
// dialog, reached from the main window's Options menu. Its logic and
// documents live in TresselDocument; this view forwards the clicks there and
// redraws on the model's signals.
//
// It offers no document of its own to the main window (the program buttons
// do the document work) and no product name.

#include "app/core/host/IProductEditor.h"
#include "app/editors/tressel/ui/ElidedTitleFrame.h"
#include "app/editors/tressel/ui/TresselControllerConfiguration.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace app {

class IUi;
class KVCommLink;
class TresselDocument;
struct EditorServices;

class TresselControl : public QWidget, public IProductEditor {
    Q_OBJECT
public:
    static constexpr int32_t kSuggestedWidth = 4455;
    static constexpr int32_t kSuggestedHeight = 4215;

    TresselControl(const EditorServices& services, QWidget* parent);
    TresselControl(KVCommLink& link, IUi& ui, QWidget* parent = nullptr);
    ~TresselControl() override;

    void ProcessPacket(const KVPacket& packet) override;
    void UpdateReadyState(bool) override {}
    bool SetInterfaceChanger(KVInterfaceChanger* changer) override;
    bool GetSuggestedClientSize(int32_t& width, int32_t& height) override;
    MenuList* OptionsMenu() override;
    // A document given from outside goes into Program 1, as Load from Disk
    // would put it there.
    bool OpenDocument(const QString& path) override;

    TresselDocument& Model() { return *model_; }
    // Its title shortened to its width while shown; FullTitle() is the caption.
    ElidedTitleFrame* ProgramFrame(int i) const { return At(frames_, i); }
    QPushButton* DownloadButton(int i) const { return At(download_, i); }
    QPushButton* UploadButton(int i) const { return At(upload_, i); }
    QPushButton* OpenButton(int i) const { return At(open_, i); }
    QPushButton* SaveButton(int i) const { return At(save_, i); }
    QLabel* ProgramProgress(int i) const { return At(progress_, i); }
    QLabel* ProgramInfo(int i) const { return At(info_, i); }
    // The configuration dialog last opened, while it is open.
    TresselControllerConfiguration* Configuration() const { return configuration_; }

private:
    template <typename T> static T* At(const std::array<T*, 2>& controls, int i) {
        return controls.at(static_cast<size_t>(i));
    }
    ElidedTitleFrame* BuildFrame(int i);
    void RefreshCaptions(int i);
    void RefreshProgress(int i);
    void OpenConfiguration(int32_t setting);

    std::array<ElidedTitleFrame*, 2> frames_{};
    std::array<QPushButton*, 2> download_{};
    std::array<QPushButton*, 2> upload_{};
    std::array<QPushButton*, 2> open_{};
    std::array<QPushButton*, 2> save_{};
    std::array<QLabel*, 2> progress_{};
    std::array<QLabel*, 2> info_{};
    KVInterfaceChanger* changer_ = nullptr;
    QPointer<TresselControllerConfiguration> configuration_;
    // After the widgets it drives, so it goes before them.
    std::unique_ptr<TresselDocument> model_;
};

} // namespace app
