#include "diagnostics/boundary.h"

#include "diagnostics/library_paths.h"
#include "support/recording_log.h"
#include "support/station.h"

#include <gmock/gmock.h>

#include <fstream>

using namespace testing;

namespace {

constexpr CSourceUnit kUnit{"unit"};

constexpr HRESULT Hr(std::uint32_t code)
{
    return static_cast<HRESULT>(code);
}

class ErrorReport : public Test {
protected:
    CRecordingLog m_log;
    CScopedTraceSettings m_settings{1};
};

TEST_F(ErrorReport, EachReporterFindsTitleAndTextInItsLibrary)
{
    const auto expect = [&](HRESULT returned, std::uint32_t code, const std::string& description) {
        EXPECT_HR(returned, code);
        const CErrorInfo info = TakeErrorInfo();
        EXPECT_EQ(info.description, description);
        EXPECT_EQ(info.source, "");
        EXPECT_THAT(m_log.Take(), ElementsAre("1 " + Code(code) + ": " + description));
    };
    expect(SetGsmRfComError(m_log, Hr(0x84060005), {6102}), 0x84060005,
           "GSM RF: A tuning value (identifier 6102) has no place in this phone's permanent memory.");
    expect(SetGsmRfComError(m_log, Hr(0x84060005)), 0x84060005,
           "GSM RF: A tuning value has no place in this phone's permanent memory.");
    expect(SetGsmRfComError(m_log, Hr(0x84030016)), 0x84030016, "Phone message: The phone's reply ends too early.");
    expect(SetFrameworkComError(m_log, Hr(0x840E0001)), 0x840E0001,
           "Framework: The operation was ended by an internal error.");
    expect(SetUtilityComError(m_log, Hr(0x84050300), {std::string("PMM_RECORD_NOT_FOUND")}), 0x84050300,
           "Permanent memory: The phone could not read the record (PMM_RECORD_NOT_FOUND).");
    expect(Oxv::Communication::SetStreamApiComError(m_log, Hr(0x8400A006), {"VTPSend"}), 0x8400A006,
           "Phone connection: The communication library cmn_vtp.dll lacks a function (VTPSend).");
}

TEST_F(ErrorReport, IsInstalledButNotLoggedBelowLevelOne)
{
    m_settings.level = 0;
    SetGsmRfComError(m_log, Hr(0x84060003));
    EXPECT_EQ(TakeDescription(), "GSM RF: A required argument is missing.");
    EXPECT_THAT(m_log.Take(), IsEmpty());
}

TEST_F(ErrorReport, WithoutATextFallsBackOnTheLastWindowsError)
{
    const auto describe = [&](const char* library, DWORD lastError) {
        SetLastError(lastError);
        EXPECT_HR(SetComError(Hr(0x84060003), library, {}, m_log), 0x84060003);
        return TakeDescription();
    };
    EXPECT_EQ(describe(nullptr, ERROR_SUCCESS), "Unable to get error message");
    EXPECT_EQ(describe(nullptr, 0x20001235), "Unable to get error message");
    // A number that only the calling program knows is told in its words.
    EXPECT_EQ(describe(nullptr, 0x20001234), "The test program's own words for its error.");
    EXPECT_THAT(describe(nullptr, ERROR_ACCESS_DENIED), AllOf(StartsWith("Access"), EndsWith("denied.")));
    EXPECT_THAT(describe(R"(C:\no_such_library.dll)", ERROR_SUCCESS), HasSubstr("not found"));
    EXPECT_THAT(describe(std::string(300, 'x').c_str(), ERROR_SUCCESS), HasSubstr("not found"));
}

TEST_F(ErrorReport, ATextWithoutATitleStandsAlone)
{
    SetComError(ERROR_ACCESS_DENIED | Hr(0x80070000), GetGsmRfLibraryPath().c_str(), {}, m_log);
    EXPECT_THAT(TakeDescription(), StartsWith("Windows: Access"));
    SetComError(E_NOTIMPL, GetGsmRfLibraryPath().c_str(), {}, m_log);
    EXPECT_THAT(TakeDescription(), StartsWith("Not implemented"));
}

TEST_F(ErrorReport, AServerErrorBringsItsOwnTextAndItsLocationAsSource)
{
    SetServerApiErrorInfo({kUnit.At(85), Hr(0x84030001), "Empty."});
    const CErrorInfo info = TakeErrorInfo();
    EXPECT_EQ(info.description, "Empty.");
    EXPECT_EQ(info.source, "unit(85) : Error: ");
}

TEST_F(ErrorReport, TheBoundaryTurnsEachExceptionIntoItsCode)
{
    const struct {
        void (*fail)();
        std::uint32_t code;
        Matcher<std::string> description;
    } cases[] = {
        {[] { CheckHr(Hr(0x84009004), kUnit.At(1)); }, 0x84009004, "{none}"},
        {[] { throw Oxv::CQueryInterfaceException("", IID_IUnknown, Hr(0x840E0006)); }, 0x840E0006, "{none}"},
        {[] { Verify(false, Hr(0x84060003), kUnit.At(1)); }, 0x84060003, "GSM RF: A required argument is missing."},
        {[] { Verify(false, Hr(0x840E0002), kUnit.At(1)); }, 0x840E0002, StartsWith("Framework: ")},
        {[] { throw Oxv::CException("text"); }, 0x840E0002, EndsWith("no code of its own.")},
        {[] { throw std::bad_alloc(); }, 0x8007000E, AllOf(StartsWith("Windows: "), HasSubstr("memory"))},
        {[] { throw std::out_of_range("text"); }, 0x840E0001, EndsWith("internal error.")},
        {[] { throw Oxv::ServerApi::CException(kUnit.At(1), Hr(0x84030003), ""); }, 0x840E0001, StartsWith("Frame")},
        {[] { throw 5; }, 0x840E0003, EndsWith("unknown kind.")},
    };
    for (const auto& [fail, code, description] : cases) {
        SCOPED_TRACE(Code(code));
        SetErrorInfo(0, nullptr);
        EXPECT_HR(ComCall(m_log, [fail = fail] { return fail(), S_OK; }), code);
        EXPECT_THAT(TakeDescription(), description);
    }
}

TEST_F(ErrorReport, AMethodsOwnCatchAllIsReportedInsideItsTrace)
{
    m_settings.level = 3;
    EXPECT_HR(ComCall("X::Tune", m_log, Hr(0x84060003), []() -> HRESULT { throw 5; }), 0x84060003);
    EXPECT_THAT(m_log.Take(),
                ElementsAre("3 >X::Tune", "1 84060003: GSM RF: A required argument is missing.", "3 <X::Tune"));
}

TEST(LibraryPath, IsBesideTheModuleOrInKvLibsOrInTheCommonFolder)
{
    EXPECT_EQ(GetGsmRfLibraryPath(), BinFolder() + R"(\kv_gsmrf_lib.dll)");

    const std::string shared = BinFolder() + R"(\..\kv_libs)";
    std::filesystem::create_directory(shared);
    std::ofstream(shared + R"(\elsewhere.dll)").put('x');
    EXPECT_EQ(GetProductApiLibraryPath("elsewhere.dll"), shared + R"(\elsewhere.dll)");

    std::filesystem::remove_all(shared);
    EXPECT_EQ(GetProductApiLibraryPath("elsewhere.dll"),
              R"(C:\Program Files\Common Files\Kalvane\Oxv\Product API Libraries\elsewhere.dll)");
}

} // namespace
