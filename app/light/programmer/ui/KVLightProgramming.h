#pragma once
// The small window that follows one run of the light programmer: what it is
// doing, how far it has come, how many of the controller's blocks the program
// uses, and how the run ended. It keeps the programmer alive until the user
// closes it with OK, which is enabled once the run has ended.
//
// The programming loop dispatches no user input, so the window repaints
// itself at once where the run's progress must show.

#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace app {

class KVLightProgrammer;

class KVLightProgramming : public QWidget {
    Q_OBJECT
public:
    explicit KVLightProgramming(QWidget* owner = nullptr);
    ~KVLightProgramming() override;

    // The programmer's window opener: a new window, owned by hostForm (a
    // widget, or none), shown in front with the focus.
    static void Open(QObject* hostForm, const std::shared_ptr<KVLightProgrammer>& programmer);

    void SetProgrammer(const std::shared_ptr<KVLightProgrammer>& programmer);

private:
    void ShowSegmentUse(int32_t used, int32_t limit);
    void EndWith(const QString& status);

    std::shared_ptr<KVLightProgrammer> Programmer;
    QLabel* Status;
    QProgressBar* ProgressBar;
    QLabel* SegmentsUsedLabel;
    QLabel* SegmentLimitLabel;
    QLabel* MemoryInUseLabel;
    QPushButton* OKButton;
};

} // namespace app
