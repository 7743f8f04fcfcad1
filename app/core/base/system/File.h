#pragma once
// The parts of a path, split on '/'. Searches run from the end, so a dot in a
// folder name never counts as the extension's dot.

#include <QString>

namespace app {

class File {
public:
    const QString& CompletePath() const { return completePath_; }
    void SetCompletePath(const QString& path) { completePath_ = path; }
    // Up to and including the last '/'; empty when there is none.
    QString Directory() const;
    // After the file name's last '.'; empty when the file name has none.
    QString Extension() const;
    // After the last '/'; the whole path when there is none.
    QString filename() const;

private:
    QString completePath_;
};

} // namespace app
