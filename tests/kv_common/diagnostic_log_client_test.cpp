#include "kv_common/diagnostic_log_client.h"

#include "com/object.h"
#include "kv_common/error_handler.h"
#include "support/recording_log.h"
#include "support/station.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

class CWriter final : public CComObject<IKvDiagnosticLogWrite> {
public:
    STDMETHODIMP WriteRecord(LONG level, const char* name, ULONG nameLength, LONG id, const BYTE* bytes,
                             ULONG count) override
    {
        lines.push_back(std::to_string(level) + ' ' + std::string(name, nameLength) + '#' + std::to_string(id) + ' ' +
                        ReadRecord({bytes, count}));
        return E_FAIL;
    }

    STDMETHODIMP GetTraceSettings(KvTraceSettings** out) override
    {
        *out = &settings;
        return settingsResult;
    }

    KvTraceSettings settings{3, 0x20};
    HRESULT settingsResult = S_OK;
    std::vector<std::string> lines;
};

// Each test has a class of its own, because objects are numbered for the life of the process.
template <int N>
struct CFeature : CDiagnosticLogClient, CErrorHandler<CFeature<N>> {
    static constexpr const char* kTypeName = "class CFeature";
    CFeature() : CDiagnosticLogClient(NameNextObject<CFeature>()) {}
};

class LogClient : public Test {
protected:
    void TearDown() override { EXPECT_EQ(m_writer.Reset(), 0U) << "the writer was not given back"; }

    ComPtr<CWriter> m_writer = new CWriter;
};

TEST_F(LogClient, NamesAndNumbersItsObjectFromMakingToEnding)
{
    CFeature<1>();
    CFeature<2>();
    {
        CFeature<1> second;
        second.Log().Write(ELogLevel::Error, CDLogTextRecord("before the writer"));
        second.AttachWriter(*m_writer.Get());
        second.Log().WriteNamed(ELogLevel::Message, "other", 9, CDLogTextRecord("named"));
    }
    EXPECT_THAT(m_writer->lines, ElementsAre("3 class CFeature#2 +class CFeature", "2 other#9 named",
                                             "3 class CFeature#2 -class CFeature"));
}

TEST_F(LogClient, LifeRecordsFollowTheHostsSettingsAndErrorsTheGlobalOnes)
{
    const CScopedTraceSettings global(3);
    m_writer->settings = {3, 0x10};
    {
        CFeature<3> feature;
        feature.AttachWriter(*m_writer.Get());
        EXPECT_HR(feature.Error(GSMRF_E_PERM_UNKNOWN_ID, {4001}), 0x84060005);
        EXPECT_THAT(TakeDescription(), StartsWith("GSM RF: A tuning value (identifier 4001)"));
        m_writer->settings.mask = 0x20;
    }
    EXPECT_THAT(m_writer->lines, ElementsAre(StartsWith("1 class CFeature#1 84060005: GSM RF: A tuning value"),
                                             "3 class CFeature#1 -class CFeature"));
}

TEST_F(LogClient, KeepsItsEarlierSettingsWhenANewWriterGivesNone)
{
    ComPtr<CWriter> earlier = new CWriter;
    earlier->settings.level = 0;
    m_writer->settingsResult = E_FAIL;

    CFeature<4> feature;
    feature.AttachWriter(*earlier.Get());
    feature.AttachWriter(*m_writer.Get());
    EXPECT_THAT(m_writer->lines, IsEmpty());
    EXPECT_EQ(earlier.Reset(), 1U) << "the settings in use must outlive their user";
}

} // namespace
