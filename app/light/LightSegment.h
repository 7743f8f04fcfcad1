#pragma once
// One timed step of a light track: a brightness, a second brightness that the
// function codes use, a function code and a duration. The setters hold each
// value within its limits (a binary segment is either off or fully on, times
// lie on a 0.01 s grid within 0.01..2.5 s) and say whether the value moved.

#include <QString>

#include <cstdint>

namespace app {

class IRandom;

class LightSegment {
public:
    // The cost of a segment in the controller's memory.
    static constexpr int32_t kBlocks = 1;
    static constexpr int32_t kBlocksWithFunction = 2;
    // FunctionFactor's answer for "the segment is off here".
    static constexpr float kOff = 2.0f;
    // The shortest and longest a segment may last, in seconds.
    static constexpr double kMinTime = 0.01;
    static constexpr double kMaxTime = 2.5;

    // Binary: 0 below 50, else 100. Otherwise limited to 0..100.
    static int32_t ClampBrightness(int32_t value, bool binary);
    // Onto the 0.01 s grid (rounding down, after a 0.00001 nudge that keeps
    // values such as 0.0299999 on their step), limited to kMinTime..kMaxTime; NaN is kMinTime.
    static double QuantizeTime(double seconds);
    // The quantised time with two decimals in the user's locale, for display.
    static QString FormatTime(double seconds);
    // How far from brightness2 (0) toward brightness (1) the segment stands
    // for the stick at 1 - x and the trip point at tp (both fractions), or
    // kOff. Unknown codes draw a value in [0, 1) at every call.
    static float FunctionFactor(const QString& functionCode, float x, float tp, bool topTrack,
                                IRandom& random);

    int32_t brightness() const { return brightness_; }
    int32_t brightness2() const { return brightness2_; }
    const QString& functionCode() const { return functionCode_; }
    double time() const { return time_; }
    bool Binary() const { return binary_; }

    bool SetBrightness(int32_t value);
    bool SetBrightness2(int32_t value);
    // Stored as given (exact comparison); codes other than "", "P" and "PT" are kept too.
    bool SetFunctionCode(const QString& code);
    bool SetTime(double seconds);
    // Clamps both brightnesses again under the new rule.
    void SetBinary(bool binary);

    int32_t BlockCost() const { return functionCode_.isEmpty() ? kBlocks : kBlocksWithFunction; }

    bool operator==(const LightSegment&) const = default;

    // The brightness in percent with the stick at position percent and the
    // channel's trip point at tripPoint percent; 0 where the function is off.
    int32_t EvaluateBrightness(int32_t position, int32_t tripPoint, bool topTrack, IRandom& random) const;

private:
    int32_t brightness_ = 0;
    int32_t brightness2_ = 0;
    QString functionCode_;
    double time_ = 0.01;
    bool binary_ = false;
};

} // namespace app
