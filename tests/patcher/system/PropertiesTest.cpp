/*
 * Checks the name and value pairs that describe the running system, and how Restrict elements are
 * judged against them. Properties are filled either by hand or by AddSystemProperties from a set
 * of facts; passing the facts in lets one machine test several others. CheckRestrictions then
 * compares the Restrict children of an XML element with those pairs. One name may hold several
 * values, which is how a system counts as both Linux and Linux64.
 */
#include "patcher/system/Properties.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

using namespace Mirava::Patcher;

namespace {

// Copies the pairs in iteration order, so a comparison with an expected list checks order and
// repeats as well as content.
std::vector<std::pair<std::string, std::string>> EntriesOf(const Properties& properties) {
    return {properties.Entries().begin(), properties.Entries().end()};
}

// A comma or semicolon separates values in the Allow and Deny lists, so a value containing one
// could not be matched as a whole; Add throws instead of storing it. Names and values are compared
// with case.
TEST(Properties, ValuesWithSeparatorsAreRefusedAndLookupIsExact) {
    Properties properties;
    properties.Add("Platform", "Linux");
    properties.Add("Platform", "Linux");
    for (const char* bad : {"a,b", "a;b", ","}) {
        try {
            properties.Add("Platform", bad);
            FAIL() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "value: Invalid (may have used , or ;).");
        }
    }
    EXPECT_TRUE(properties.Has("Platform", "Linux"));
    EXPECT_FALSE(properties.Has("Platform", "linux"));
    EXPECT_FALSE(properties.Has("platform", "Linux"));
    // The same pair added twice is kept twice, and the three refused values left nothing behind.
    EXPECT_EQ(properties.Entries().size(), 2u);
}

TEST(Properties, SystemFactsForLinux) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        SystemFacts facts;
        Entries expected;
    };
    // The CPU entry follows the third fact, the build, while the first, the kernel's machine,
    // decides whether Linux64 is added to a 32-bit build. A release such as 6.1.0-18-amd64 yields
    // two versions, 6 and 6.1, so a restriction can name either. The final flag selects
    // big-endian.
    const Case cases[] = {
        {{"x86_64", "6.1.0-18-amd64", "x86_64", 64, false},
         {{"CPU", "x86_64"},
          {"CPU Bits", "64"},
          {"Debugging", "Disabled"},
          {"Endianness", "Little"},
          {"Linux Version", "6"},
          {"Linux Version", "6.1"},
          {"Platform", "Linux"},
          {"Platform", "Linux64"}}},
        // A 32-bit build on a 64-bit kernel also names the 64-bit platform.
        {{"x86_64", "5.10.0", "i386", 32, false},
         {{"CPU", "i386"},
          {"CPU Bits", "32"},
          {"Debugging", "Disabled"},
          {"Endianness", "Little"},
          {"Linux Version", "5"},
          {"Linux Version", "5.10"},
          {"Platform", "Linux"},
          {"Platform", "Linux32"},
          {"Platform", "Linux64"}}},
        // A release without major.minor adds no version.
        {{"s390x", "custom", "s390x", 64, true},
         {{"CPU", "s390x"},
          {"CPU Bits", "64"},
          {"Debugging", "Disabled"},
          {"Endianness", "Big"},
          {"Platform", "Linux"},
          {"Platform", "Linux64"}}},
    };
    for (const auto& c : cases) {
        Properties properties;
        AddSystemProperties(properties, c.facts);
        EXPECT_EQ(EntriesOf(properties), c.expected) << c.facts.release;
    }

    // On the real machine the kernel and processor are unknown, so just the platform and the
    // build's own pointer width are checked.
    Properties running;
    AddSystemProperties(running, CurrentSystemFacts());
    EXPECT_TRUE(running.Has("Platform", "Linux"));
    EXPECT_TRUE(running.Has("CPU Bits", std::to_string(sizeof(void*) * 8)));
}

TEST(Properties, Restrictions) {
    Properties properties;
    properties.Add("Platform", "Linux");
    properties.Add("Platform", "Linux64");
    properties.Add("Linux Version", "6.1");
    struct Case {
        const char* restricts;
        RestrictionResult expected;
    };
    using R = RestrictionResult;
    // Allow passes if one listed value is present, so an empty list refuses; empty items between
    // separators are skipped. Deny wins over Allow: with Linux allowed and Linux64 denied, this
    // system is refused. Several Restrict elements must each pass. Denying a value of an unknown
    // class has no effect. A missing Class is malformed even after an earlier element has already
    // refused, so checking cannot stop at the first refusal.
    const Case cases[] = {
        {"", R::Allowed},
        {R"(<Restrict Class="Platform" Allow="Linux64"/>)", R::Allowed},
        {R"(<Restrict Class="Platform" Deny="Linux64"/>)", R::Refused},
        {R"(<Restrict Class="Platform" Allow="Linux32"/>)", R::Refused},
        {R"(<Restrict Class="Platform" Allow=""/>)", R::Refused},
        {R"(<Restrict Class="Platform" Allow="Windows,,Linux64"/>)", R::Allowed},
        {R"(<Restrict Class="Platform" Allow="Windows;,;Linux64"/>)", R::Allowed},
        {R"(<Restrict Class="Platform" Allow="linux64"/>)", R::Refused},
        {R"(<Restrict Class="Platform" Allow="Linux" Deny="Linux64"/>)", R::Refused},
        {R"(<Restrict Class="Platform"/>)", R::Allowed},
        {R"(<Restrict Class="Nothing" Deny="Linux"/>)", R::Allowed},
        {R"(<Restrict Class="Platform" Allow="Linux"/><Restrict Class="Linux Version" Allow="6.1"/>)",
         R::Allowed},
        {R"(<Restrict Class="Platform" Allow="Linux"/><Restrict Class="Linux Version" Allow="6.2"/>)",
         R::Refused},
        {R"(<Restrict Allow="Linux"/>)", R::Malformed},
        {R"(<Restrict Class="Platform" Deny="Linux"/><Restrict Allow="Linux"/>)", R::Malformed},
    };
    for (const auto& c : cases) {
        // The element passed to CheckRestrictions is owned by this document, which must therefore
        // outlive the call.
        tinyxml2::XMLDocument document;
        std::string xml = std::string("<File>") + c.restricts + "</File>";
        ASSERT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        EXPECT_EQ(CheckRestrictions(properties, *document.RootElement()), c.expected) << c.restricts;
    }
}

} // namespace
