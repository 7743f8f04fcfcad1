/*
 * Shows a programming run by turning the programmer's signals into label texts and a bar position.
 * Open builds the window, attaches the programmer and only then shows it; from there the signals
 * drive everything. Each terminal signal goes through EndWith, which enables the button that
 * closes the window.
 */
#include "app/light/programmer/ui/KVLightProgramming.h"

#include "app/core/base/values/PercentText.h"
#include "app/light/programmer/KVLightProgrammer.h"
#include "app/ui/KVOSWidgets.h"
#include "app/ui/TitleFit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// Plain text keeps Qt from reading markup into a caption. The object name lets the label be found
// among its parent's children.
QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The window flag makes this a separate top-level window even when it has an owner.
KVLightProgramming::KVLightProgramming(QWidget* owner) : QWidget(owner, Qt::Window | Qt::Dialog) {
    // Closing destroys the window and with it its share of the programmer, so it must be created
    // with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Program KVLight"));

    Status = NewLabel(QStringLiteral("Status"), QStringLiteral("Connecting to the KVLight..."), this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    SegmentsUsedLabel = NewLabel(QStringLiteral("SegmentsUsedLabel"), QString(), this);
    SegmentLimitLabel = NewLabel(QStringLiteral("SegmentLimitLabel"), QString(), this);
    MemoryInUseLabel = NewLabel(QStringLiteral("MemoryInUseLabel"), QString(), this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setEnabled(false);
    connect(OKButton, &QPushButton::clicked, this, &QWidget::close);

    auto* figures = new QGridLayout;
    const QString captions[] = {QStringLiteral("Segments Used"), QStringLiteral("Segment Limit"),
                                QStringLiteral("Memory in Use")};
    // Same order as the captions, since the loop pairs the two arrays by index.
    QLabel* values[] = {SegmentsUsedLabel, SegmentLimitLabel, MemoryInUseLabel};
    for (int row = 0; row < 3; ++row) {
        figures->addWidget(NewLabel(QStringLiteral("Label%1").arg(row + 1), captions[row], this), row, 0);
        figures->addWidget(values[row], row, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Status);
    layout->addWidget(ProgressBar);
    layout->addLayout(figures);
    layout->addWidget(OKButton, 0, Qt::AlignRight);
    TitleFit::Apply(*this);
}

KVLightProgramming::~KVLightProgramming() = default;

// Keeps no pointer to the window, which deletes itself on closing. A host that is null or not a
// widget leaves it without an owner.
void KVLightProgramming::Open(QObject* hostForm, const std::shared_ptr<KVLightProgrammer>& programmer) {
    auto* window = new KVLightProgramming(qobject_cast<QWidget*>(hostForm));
    window->SetProgrammer(programmer);
    KVOS::CentreOnOwner(window);
    window->show();
    window->raise();
    window->activateWindow();
    // Paints now, since the run may hold the thread before an ordinary paint event is handled.
    window->repaint();
}

// Meant to be called once per window, with a programmer that is not null: earlier connections are
// not removed. The window is the context of each connection, so Qt drops them when it is destroyed
// and no handler runs on a dead window.
void KVLightProgramming::SetProgrammer(const std::shared_ptr<KVLightProgrammer>& programmer) {
    Programmer = programmer;
    KVLightProgrammer* p = programmer.get();
    connect(p, &KVLightProgrammer::Connected, this, [this] {
        Status->setText(QStringLiteral("Programming, please wait..."));
        repaint();
    });
    connect(p, &KVLightProgrammer::ProgrammingStarted, this, &KVLightProgramming::ShowSegmentUse);
    connect(p, &KVLightProgrammer::ProgressChanged, this, [this] {
        ProgressBar->setValue(Programmer->Progress());
        repaint();
    });
    // Fills the bar regardless of the last progress reported.
    connect(p, &KVLightProgrammer::ProgrammingComplete, this, [this] {
        ProgressBar->setValue(100);
        EndWith(QStringLiteral("Programming complete."));
    });
    connect(p, &KVLightProgrammer::ConnectionFailed, this,
            [this] { EndWith(QStringLiteral("Unable to connect to the KVLight.")); });
    connect(p, &KVLightProgrammer::ProgrammingCanceled, this,
            [this] { EndWith(QStringLiteral("Programming canceled.")); });
    connect(p, &KVLightProgrammer::ProgrammingFailed, this,
            [this] { EndWith(QStringLiteral("Programming failed.")); });
    // The figures are set here too, so that the excess is visible when the program does not fit.
    connect(p, &KVLightProgrammer::ProgrammingFailedDueToCodeSpace, this,
            [this](int32_t used, int32_t limit) {
                ShowSegmentUse(used, limit);
                EndWith(QStringLiteral("The KVLight controller can only hold %1 segments.").arg(limit));
            });
}

// The memory figure is a ratio, so 53 of 106 passes 0.5 to the formatter, and limit must not be
// zero. Using exactly the limit still fits and stays black; one more turns the count red.
void KVLightProgramming::ShowSegmentUse(int32_t used, int32_t limit) {
    SegmentsUsedLabel->setText(QString::number(used));
    SegmentLimitLabel->setText(QString::number(limit));
    MemoryInUseLabel->setText(PercentText::Format(static_cast<double>(used) / static_cast<double>(limit), 1));
    QPalette palette = SegmentsUsedLabel->palette();
    palette.setColor(QPalette::WindowText, used > limit ? QColor(255, 0, 0) : QColor(0, 0, 0));
    SegmentsUsedLabel->setPalette(palette);
}

// Does not repaint at once, unlike the progress handlers: setting the text schedules an ordinary
// update.
void KVLightProgramming::EndWith(const QString& status) {
    Status->setText(status);
    OKButton->setEnabled(true);
}

} // namespace app
