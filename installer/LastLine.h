#pragma once
// The last line that is not blank in a stream of text taken in pieces: what a
// package installer wrote last to standard error is the reason it gives.

#include <cstddef>
#include <string>
#include <string_view>

namespace installer {

class LastLine {
public:
    // Longer lines are kept up to this length; a program's error line is short,
    // and a stream without line breaks must not grow without bound.
    static constexpr std::size_t kMaxLength = 1000;

    void Add(std::string_view text);
    // The last line that is not blank, without its line break; a final line
    // that has no break yet counts.
    std::string Get() const;

private:
    static bool IsBlank(const std::string& line);

    std::string complete_;
    std::string partial_;
};

} // namespace installer
