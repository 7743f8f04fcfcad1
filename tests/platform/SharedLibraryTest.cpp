#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>

using platform::SharedLibrary;

namespace {

using AnswerFn = int (*)();

// Whether the fixture library is in this process now (without loading it).
bool AnswerLibraryLoaded() {
    void* handle = dlopen(ANSWER_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST(SharedLibrary, LoadsByAbsolutePathOrSonameAndBindsFunctions) {
    SharedLibrary answer(ANSWER_LIBRARY);
    ASSERT_TRUE(answer.Loaded()) << answer.Error();
    EXPECT_EQ(answer.Bind<AnswerFn>("Answer")(), 42);
    EXPECT_TRUE(answer.Error().empty());

    SharedLibrary math("libm.so.6"); // a system library by its soname
    ASSERT_TRUE(math.Loaded()) << math.Error();
    EXPECT_EQ(math.Bind<double (*)(double)>("cos")(0.0), 1.0);
}

TEST(SharedLibrary, FailuresCarryTheLoadersReason) {
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"/nonexistent-folder/libnothing.so", "No such file"},
        {"libnothing-at-all.so.9", "libnothing-at-all.so.9"},
        {"tests-bin/libanswer.so", "not an absolute path"}, // never taken from the current folder
        {"", "not an absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedLibrary library(c.name);
        EXPECT_FALSE(library.Loaded());
        EXPECT_NE(library.Error().find(c.reason), std::string::npos) << library.Error();
        EXPECT_EQ(library.Bind<AnswerFn>("Answer"), nullptr);
        EXPECT_FALSE(library.Error().empty());
    }

    SharedLibrary answer(ANSWER_LIBRARY);
    EXPECT_EQ(answer.Bind<AnswerFn>("Question"), nullptr);
    EXPECT_NE(answer.Error().find("Question"), std::string::npos) << answer.Error();
    EXPECT_NE(answer.Bind<AnswerFn>("Answer"), nullptr);
    EXPECT_TRUE(answer.Error().empty()); // a later success clears it
}

TEST(SharedLibrary, UnloadsWithTheObjectUnlessKeptLoaded) {
    ASSERT_FALSE(AnswerLibraryLoaded());
    {
        SharedLibrary answer(ANSWER_LIBRARY);
        EXPECT_TRUE(AnswerLibraryLoaded());
        SharedLibrary moved(std::move(answer));
        EXPECT_FALSE(answer.Loaded());
        EXPECT_TRUE(moved.Loaded());
        moved = SharedLibrary("libm.so.6"); // assigning over it lets the old one go
        EXPECT_FALSE(AnswerLibraryLoaded());
    }
    // In a child process, so that this one stays without the library.
    EXPECT_EXIT(
        {
            {
                SharedLibrary answer(ANSWER_LIBRARY);
                answer.KeepLoaded();
            }
            std::exit(AnswerLibraryLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
