// The host a process runs: the sdl host only where the program links it.
#include "platform/host/host_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostChoiceTest, TheNameAndTheLinkedHostsDecide)
{
    struct Case {
        const char* name;
        bool haveSdl;
        bool chosen;
        host::HostKind kind;
        const char* message;  // a part of the reason when nothing is chosen
    };
    const Case cases[] = {
        {nullptr, true, true, host::HostKind::Sdl, ""},
        {"", true, true, host::HostKind::Sdl, ""},
        {"sdl", true, true, host::HostKind::Sdl, ""},
        {"headless", true, true, host::HostKind::Headless, ""},
        // A test or a tool runs headless without being told.
        {nullptr, false, true, host::HostKind::Headless, ""},
        {"", false, true, host::HostKind::Headless, ""},
        {"headless", false, true, host::HostKind::Headless, ""},
        {"sdl", false, false, host::HostKind::Headless, "built without the sdl host (use headless)"},
        {"vulkan", true, false, host::HostKind::Headless, "unknown host \"vulkan\""},
        {"SDL", false, false, host::HostKind::Headless, "unknown host \"SDL\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(unset)") + (c.haveSdl ? " with sdl" : " without"));
        host::HostKind kind = host::HostKind::Headless;
        char message[256] = "";
        ASSERT_EQ(host::ChooseHost(c.name, c.haveSdl, &kind, message, sizeof(message)), c.chosen) << message;
        if (c.chosen) {
            EXPECT_EQ(kind, c.kind);
        } else {
            EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
            EXPECT_EQ(std::string(message).rfind("QUORVEX_HOST: ", 0), 0u) << message;
        }
    }
}

}  // namespace
