/*
 * Builds a fixed-size frame of clickable pictures and keeps it centred in the page. The
 * constructor loads the pictures, measures them, places everything once and installs the page as
 * event filter on the three clickable labels. From then on a resize moves the frame as a whole,
 * and a left click passes through eventFilter to OnPictureClicked, which opens the web address or
 * asks the interface changer for another editor.
 */
#include "app/ui/pages/DefaultControl.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/host/KVInterfaceChanger.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVCommLink.h"
#include "app/ui/BrandingForm.h"
#include "app/ui/KVOSWidgets.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/controls/HyperlinkControl.h"

#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

// The pictures are compiled into this static library; their registration
// must be asked for by name.
static void InitPageResources() {
    // The macro declares an external function, so it has to be used outside any namespace; that is
    // why this wrapper stands above namespace app.
    Q_INIT_RESOURCE(pages);
}

namespace app {

namespace {

constexpr int kGap = 20;
constexpr int kTextHeight = 20;

// The label is made exactly as large as its pixmap, because the constructor computes the frame
// from the labels' widths and heights.
QLabel* Picture(const QString& resource, QWidget* parent) {
    auto* picture = new QLabel(parent);
    // The format is named, so the reader need not guess it from the content.
    const QPixmap pixmap(resource, "PNG");
    picture->setPixmap(pixmap);
    picture->resize(pixmap.size());
    picture->setCursor(Qt::PointingHandCursor);
    return picture;
}

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

DefaultControl::DefaultControl(const EditorServices& services, QWidget* parent)
    : DefaultControl(services.link, BrandingForm::Shared().Logo(), parent) {}

DefaultControl::DefaultControl(KVCommLink& link, const QPixmap& logo, QWidget* parent)
    : QWidget(parent), mainFrame_(new QWidget(this)), logo_(new QLabel(mainFrame_)),
      helperLabel_(new QLabel(
          QStringLiteral("Please plug in a supported Corvane Engineering product, or choose one from below:"),
          mainFrame_)) {
    // Has to come before the first Picture call: without the registration the pixmaps would load
    // as null and the labels would shrink to nothing.
    InitPageResources();
    lightPicture_ = Picture(QStringLiteral(":/pages/kvlight.png"), mainFrame_);
    lightLabel_ = Caption(QStringLiteral("KVLight"), mainFrame_);
    nubblePicture_ = Picture(QStringLiteral(":/pages/nubble.png"), mainFrame_);
    nubbleLabel_ = Caption(QStringLiteral("Nubble/Brontle"), mainFrame_);
    logo_->setPixmap(logo);
    logo_->resize(logo.size());
    logo_->setCursor(Qt::PointingHandCursor);

    // The frame: the logo, the request, then the two pictures side by side
    // with their names under them, each row centred.
    helperLabel_->adjustSize();
    const int picturesWidth = lightPicture_->width() + kGap + nubblePicture_->width();
    // The widest row sets the frame's width, with a gap on both sides. Pictures of 307 and 213
    // pixels make a row of 540; if that is the widest, the frame is 580 wide and the pictures
    // start at 20 and 347.
    const int width = std::max({logo_->width(), helperLabel_->width(), picturesWidth}) + 2 * kGap;
    int y = kGap;
    logo_->move((width - logo_->width()) / 2, y);
    y += logo_->height() + kGap;
    helperLabel_->move((width - helperLabel_->width()) / 2, y);
    y += helperLabel_->height() + kGap;
    const int picturesLeft = (width - picturesWidth) / 2;
    lightPicture_->move(picturesLeft, y);
    // QRect::right() is the last pixel inside the rectangle, hence the 1 added before the gap.
    nubblePicture_->move(lightPicture_->geometry().right() + 1 + kGap, y);
    // Both names hang below the taller picture, so they stay on one line when the heights differ.
    const int pictureHeight = std::max(lightPicture_->height(), nubblePicture_->height());
    lightLabel_->setGeometry(lightPicture_->x(), y + pictureHeight, lightPicture_->width(), kTextHeight);
    nubbleLabel_->setGeometry(nubblePicture_->x(), y + pictureHeight, nubblePicture_->width(), kTextHeight);
    mainFrame_->resize(width, y + pictureHeight + kTextHeight + kGap);
    mainFrame_->show();

    // A QLabel has no clicked signal, so the page watches the labels' mouse events itself.
    for (QLabel* clickable : {logo_, lightPicture_, nubblePicture_})
        clickable->installEventFilter(this);
    link.SetMaintainConnection(true); // hellos until a product identifies itself
}

// Packets and readiness change nothing on this page, but the editor interface asks for both
// methods.
void DefaultControl::ProcessPacket(const KVPacket&) {}

void DefaultControl::UpdateReadyState(bool) {}

bool DefaultControl::SetInterfaceChanger(KVInterfaceChanger* changer) {
    // The pointer is kept, not owned, and has to stay valid until another is set. While it is
    // null, the product pictures do nothing and the logo still works.
    interfaceChanger_ = changer;
    return true;
}

bool DefaultControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // A release counts as a click if it lands inside the label, so dragging off the picture
        // before letting go cancels it. The casts rely on the filter being installed on labels
        // alone.
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            KVDebug::RunHandler([&] { OnPictureClicked(watched); });
            // No member is touched after the handler, since the click may have replaced this page.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DefaultControl::OnPictureClicked(QObject* picture) {
    if (picture == logo_) {
        KVOS::ShellOpen(QString::fromLatin1(HyperlinkControl::kMakerWebAddress));
        return;
    }
    // Any clickable other than the logo and the light picture ends up at the relay editor below,
    // so a further picture needs its own case.
    if (interfaceChanger_ == nullptr)
        return;
    // The host may replace this page from inside the call; nothing of it is
    // used afterwards.
    interfaceChanger_->SetClass(picture == lightPicture_ ? EditorClasses::kKVLightControl
                                                         : EditorClasses::kKVRelayControl);
}

void DefaultControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In a page smaller than the frame the offset turns negative and both sides are cut equally:
    // 400 pixels for a 580 pixel frame gives -90.
    mainFrame_->move((width() - mainFrame_->width()) / 2, (height() - mainFrame_->height()) / 2);
}

} // namespace app
