#include "helpers/base_impl.h"

#include "support/station.h"

#include <gmock/gmock.h>

using namespace testing;
using namespace Oxv::ServerApi;

namespace {

TEST(ServerErrors, AreDescribedByTheirLibrary)
{
    EXPECT_THAT([] { CheckIndex(3, 3, "Get()"); },
                ThrowsMessage<CException>(
                    "The message holds fewer items than were asked for (Get(), index 3, last index 2).\r\n"));
    EXPECT_EQ(DescribeError(E_ACCESSDENIED, {}), "Unable to format error description");
}

// Runs the current test again in a copy of this program that has no library beside it. Returns its exit code.
DWORD RunAlone()
{
    const std::string folder = VariantFolder("alone");
    const std::string program = folder + R"(\windows_tests.exe)";
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA((BinFolder() + R"(\windows_tests.exe)").c_str(), program.c_str(), FALSE);

    std::string command = std::string("alone --gtest_filter=*.") + UnitTest::GetInstance()->current_test_info()->name();
    STARTUPINFOA startUp{};
    startUp.cb = sizeof startUp;
    PROCESS_INFORMATION process{};
    DWORD exitCode = 1;
    if (CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startUp,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return exitCode;
}

TEST(ServerErrors, FallBackOnTheRegistryAndThenOnAFixedText)
{
    if (!BinFolder().ends_with("alone")) {
        EXPECT_EQ(RunAlone(), 0U);
        return;
    }

    const std::string library = BinFolder() + R"(\..\..\kv_server_msg.dll)";
    CScratchRegistry registry;
    const auto describe = [&](const CScratchRegistry::CValue& value) {
        registry.Set("OXV Server API", "Message DLL", value);
        return DescribeError(SERVER_E_END_OF_DATA, {});
    };
    EXPECT_EQ(DescribeError(SERVER_E_END_OF_DATA, {}), "No error description available");
    EXPECT_EQ(describe({REG_EXPAND_SZ, library + '\0'}), "No error description available");
    EXPECT_EQ(describe({REG_SZ, library + '\0'}), "The phone's reply ends too early.\r\n");
    EXPECT_EQ(describe({REG_SZ, library}), "The phone's reply ends too early.\r\n");
}

} // namespace
