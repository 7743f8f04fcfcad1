/*
 * Checks how set-ups of the library are counted and which public keys a Patcher takes, mostly
 * through the text of the exceptions thrown. A guard adds to the count until its scope ends, so
 * both tests leave the library uninitialized. The first test relies on that: it begins by
 * asserting that nothing is set up.
 */
#include "patcher/download/LibraryInitialization.h"
#include "patcher/engine/Patcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Mirava::Patcher;

namespace {

// An exception of a type other than E passes through and fails the test, so the type is checked
// along with the text.
template <typename E, typename F> std::string ThrownText(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(Library, GuardsCountSetUpsAndThePatcherNeedsOne) {
    ASSERT_FALSE(IsLibraryInitialized());
    EXPECT_EQ(ThrownText<std::runtime_error>([] { Patcher p; }), "Patcher library not initialized.");
    EXPECT_EQ(ThrownText<std::runtime_error>([] { ReleaseInitialization(); }), "Not initialized.");
    {
        LibraryGuard first;
        {
            LibraryGuard second;
            EXPECT_TRUE(IsLibraryInitialized());
        }
        EXPECT_TRUE(IsLibraryInitialized()); // the first guard still holds it
        EXPECT_EQ(ThrownText<std::logic_error>([] { CompleteInitialization(); }),
                  "Called CompleteInitialization at the wrong time.");
        Patcher p;
        EXPECT_EQ(p.GetState(), StateIdle);
    }
    EXPECT_FALSE(IsLibraryInitialized());
}

TEST(Library, PublicKeysAreBlankOrAtLeast512Bits) {
    LibraryGuard guard;
    Patcher p;
    const std::string tooShort = "Keys must be either blank or at least 512 bits.";
    // An odd length is refused before the size is looked at, so 127 digits get the first message.
    // 126 digits are 126 * 4 = 504 bits and too short; 128 digits make exactly 512 bits and pass.
    const struct {
        std::string key;
        std::string error;
    } cases[] = {
        {"", ""},
        {"0", "Length must be a multiple of two."},
        {std::string(127, 'a'), "Length must be a multiple of two."},
        {"00", tooShort},
        {std::string(126, 'a'), tooShort},
        {std::string(128, 'a'), ""},
        {std::string(768, 'f'), ""},
    };
    for (const auto& c : cases) {
        std::string got = ThrownText<std::invalid_argument>([&] { p.SetPublicKey(c.key.c_str()); });
        EXPECT_EQ(got, c.error.empty() ? "(nothing thrown)" : "hexKeyString: " + c.error) << c.key.size();
    }
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { p.SetPublicKey(nullptr); }), "hexKeyString");
}

} // namespace
