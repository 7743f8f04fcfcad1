/*
 * Gathers text in partial_ across calls and moves it to complete_ at a line break unless it is
 * blank, so "disk full\n  \n" still yields "disk full".
 */
#include "installer/LastLine.h"

namespace installer {

void LastLine::Add(std::string_view text) {
    for (char c : text) {
        if (c == '\n') {
            if (!IsBlank(partial_))
                complete_ = partial_;
            partial_.clear();
        } else if (c != '\r' && partial_.size() < kMaxLength) {
            partial_ += c;
        }
    }
}

std::string LastLine::Get() const {
    return IsBlank(partial_) ? complete_ : partial_;
}

bool LastLine::IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace installer
