/*
 * Builds one frame of buttons and labels per program and ties them to a single TresselDocument. A
 * click calls a document command with the frame's index; the document's signals come back to the
 * refresh methods, which fetch the new texts from it. Packets are passed on to the document, where
 * a command waiting for its reply takes them.
 */
#include "app/editors/tressel/ui/TresselControl.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/host/KVInterfaceChanger.h"
#include "app/core/startup/Program.h"
#include "app/editors/tressel/TresselDocument.h"
#include "app/editors/tressel/ui/TresselControllerConfiguration.h"
#include "app/ui/ProductEditorFactory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace app {

TresselControl::TresselControl(const EditorServices& services, QWidget* parent)
    : TresselControl(services.link, services.program.ui(), parent) {}

TresselControl::TresselControl(KVCommLink& link, IUi& ui, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<TresselDocument>(link, ui)) {
    auto* row = new QHBoxLayout(this);
    // The two frames share the width equally, whatever their titles.
    for (int i = 0; i < TresselDocument::kProgramCount; ++i)
        row->addWidget(BuildFrame(i), 1);
    // Connected after the frames are built, because the slots write to their labels.
    connect(model_.get(), &TresselDocument::CaptionsChanged, this, &TresselControl::RefreshCaptions);
    connect(model_.get(), &TresselDocument::ProgressChanged, this, &TresselControl::RefreshProgress);
    connect(model_.get(), &TresselDocument::ConfigurationRead, this, &TresselControl::OpenConfiguration);
    // The signals tell only of changes, so the first texts are fetched here.
    for (int i = 0; i < TresselDocument::kProgramCount; ++i) {
        RefreshCaptions(i);
        RefreshProgress(i);
    }
}

TresselControl::~TresselControl() = default;

ElidedTitleFrame* TresselControl::BuildFrame(int i) {
    const auto index = static_cast<size_t>(i);
    auto* frame = new ElidedTitleFrame(this);
    frame->setObjectName(QStringLiteral("ProgramFrame"));
    auto* column = new QVBoxLayout(frame);
    TresselDocument* model = model_.get();
    // Captures by reference, which works because it is called only within BuildFrame. The click
    // handler inside it runs later and therefore holds its own copies of the model pointer, the
    // command and the index.
    auto addButton = [&](const QString& caption, const char* name,
                         void (TresselDocument::*command)(int32_t)) {
        auto* button = new QPushButton(caption, frame);
        button->setObjectName(QLatin1String(name));
        GuardedConnect(button, &QPushButton::clicked, this,
                       [model, command, i] { std::invoke(command, model, i); });
        column->addWidget(button);
        return button;
    };
    download_[index] =
        addButton(QStringLiteral("Download from Tressel"), "DownloadButton", &TresselDocument::Download);
    upload_[index] = addButton(QStringLiteral("Upload to Tressel"), "UploadButton", &TresselDocument::Upload);
    open_[index] = addButton(QStringLiteral("Load from Disk"), "OpenButton", &TresselDocument::LoadFromDisk);
    save_[index] = addButton(QStringLiteral("Save to Disk"), "SaveButton", &TresselDocument::SaveToDisk);
    info_[index] = new QLabel(frame);
    info_[index]->setObjectName(QStringLiteral("ProgramInfo"));
    progress_[index] = new QLabel(frame);
    progress_[index]->setObjectName(QStringLiteral("ProgramProgress"));
    for (QLabel* label : {info_[index], progress_[index]}) {
        // Keeps the labels from reading their text as markup.
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    // Takes up the spare height, so the buttons and labels stay together at the top.
    column->addStretch(1);
    frames_[index] = frame;
    return frame;
}

void TresselControl::RefreshCaptions(int i) {
    At(frames_, i)->SetFullTitle(model_->FrameCaption(i));
    At(info_, i)->setText(model_->InfoCaption(i));
}

void TresselControl::RefreshProgress(int i) {
    QLabel* label = At(progress_, i);
    label->setText(model_->ProgressCaption(i));
    // The transfer blocks the event loop: the new text is painted now.
    label->repaint();
}

// Runs while ConfigureController is still inside its read request. The dialog is therefore opened
// with show, which returns at once, so the request can end and the link be let go.
void TresselControl::OpenConfiguration(int32_t setting) {
    // The changer's form owns the dialog if there is one and it is a widget; otherwise this
    // control's own window does.
    QWidget* owner = changer_ != nullptr ? qobject_cast<QWidget*>(changer_->Form()) : nullptr;
    auto* dialog = new TresselControllerConfiguration(owner != nullptr ? owner : window());
    dialog->Initialize(*model_, setting);
    configuration_ = dialog;
    dialog->show();
    dialog->activateWindow();
    dialog->setFocus();
}

void TresselControl::ProcessPacket(const KVPacket& packet) {
    model_->ProcessPacket(packet);
}

// The changer may be null; OpenConfiguration checks for that before asking it for a form.
bool TresselControl::SetInterfaceChanger(KVInterfaceChanger* changer) {
    changer_ = changer;
    return true;
}

bool TresselControl::GetSuggestedClientSize(int32_t& width, int32_t& height) {
    width = kSuggestedWidth;
    height = kSuggestedHeight;
    return true;
}

// A document opened from outside goes into the first program, index 0; the second is loaded
// through its own button.
bool TresselControl::OpenDocument(const QString& path) {
    // Its own failure (a file not found, not a Tressel document) has been
    // told by the history: the document was taken either way.
    model_->OpenDocument(0, path);
    return true;
}

MenuList* TresselControl::OptionsMenu() {
    return &model_->OptionsMenu();
}

} // namespace app
