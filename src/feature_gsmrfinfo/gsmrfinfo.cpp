#include "feature_gsmrfinfo/gsmrfinfo.h"

#include "feature_gsmrfinfo/product_bands.h"
#include "kv_common/bands.h"
#include "kv_productinformation_clientimpl/product_information.h"

#include <wkm_gsm_dsp_test_kpl.h>

using namespace Oxv::ServerApi::GsmDspTest;

namespace {

constexpr CSourceUnit kUnit{R"(feature_gsmrfinfo\gsmrfinfo)"};

constexpr std::uint32_t kVersionItem = 8;

HRESULT Tell(LONG value, LONG* out)
{
    if (out == nullptr)
        return WithoutErrorInfo(GSMRF_E_INFO_NULL_POINTER);
    *out = value;
    return S_OK;
}

// The number that `call(out)` on a host's object delivers; none when the call fails.
template <class Call>
std::optional<LONG> AskHost(Call&& call)
{
    LONG number = 0;
    if (FAILED(CallOut([&] { return call(&number); })))
        return std::nullopt;
    return number;
}

void AddBandsOfSystem(IKvRadioSystem& system, std::vector<std::int32_t>& codes)
{
    if (AskHost([&](auto out) { return system.GetKind(out); }) != KV_SYSTEM_GSM)
        return;

    const LONG count = AskHost([&](auto out) { return system.GetBandCount(out); }).value_or(0);
    for (LONG i = 0; i < count; ++i) {
        const auto band = AskHost([&](auto out) { return system.GetBand(i + 1, out); });
        if (band && *band >= 0 && *band < std::ssize(kBands))
            codes.insert(codes.end(), {kBands[*band].code, kBands[*band].edgeCode});
    }
}

// Returns whether the host's lists could be walked to their end.
bool AddBandsFromHost(IKvProduct& product, std::vector<std::int32_t>& codes)
{
    const auto bands = Query<IKvProductBands>(&product);
    ComPtr<IKvRadioSystems> systems;
    if (!bands || FAILED(Receive(systems, [&](auto out) { return bands->GetSystems(out); })))
        return false;

    const LONG count = AskHost([&](auto out) { return systems->GetSystemCount(out); }).value_or(0);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IKvRadioSystem> system;
        if (FAILED(Receive(system, [&](auto out) { return systems->GetSystem(i + 1, out); })))
            return false;
        AddBandsOfSystem(*system.Get(), codes);
    }
    return true;
}

} // namespace

// The band list and the findings change with Refresh, so even the plain getters serve one call at a time.
STDMETHODIMP CGsmRfInfo::get_BandCount(LONG* count)
{
    return ComCall(Log(), [&] { return Tell(static_cast<LONG>(m_bands.size()), count); });
}

STDMETHODIMP CGsmRfInfo::GetBand(LONG index, LONG* band)
{
    return ComCall(Log(), [&] {
        if (index < 0 || index >= std::ssize(m_bands))
            return WithoutErrorInfo(GSMRF_E_INFO_BAND_INDEX);
        return Tell(m_bands[index], band);
    });
}

STDMETHODIMP CGsmRfInfo::get_EdgeSupported(LONG* flag)
{
    return ComCall(Log(), [&] { return Tell(TRUE, flag); });
}

STDMETHODIMP CGsmRfInfo::IsEdgeBand(LONG band, LONG* flag)
{
    return ComCall(Log(), [&] { return Tell(FindBand(band, &CBand::edgeCode) != nullptr, flag); });
}

STDMETHODIMP CGsmRfInfo::get_DspVersion(LONG* version)
{
    return ComCall(Log(), [&] {
        if (version == nullptr)
            return WithoutErrorInfo(GSMRF_E_INFO_NULL_POINTER);
        const CFindings& findings = GetFindings();
        if (!findings.isVersionReadable)
            return Error(GSMRF_E_INFO_VERSION_UNREADABLE);
        if (!findings.dspVersion)
            return Error(GSMRF_E_INFO_VERSION_NOT_READ);
        *version = *findings.dspVersion;
        return S_OK;
    });
}

// Builds the list whenever it is asked to, and makes do with what the host knows.
HRESULT CGsmRfInfo::UpdateBandList()
{
    return ComCall(Log(), [&] {
        if (FindSubsystemAccess() == nullptr)
            return Error(GSMRF_E_INFO_NO_PRODUCT);
        if (const auto product = FindProduct(FindSubsystemAccess()))
            RebuildBandList(*product.Get());
        return S_OK;
    });
}

// Builds the list once for each phone, and reads the DSP's version with it. What it finds is written whole at the end.
HRESULT CGsmRfInfo::UpdateBandListAndDspVersion()
{
    return ComCall(Log(), [&] {
        CFindings findings = GetFindings();
        if (!findings.isStale)
            return S_OK;
        const auto product = FindProduct(FindSubsystemAccess());
        if (!product)
            return Error(GSMRF_E_INFO_NO_PRODUCT);

        EBandSource source = EBandSource::None;
        try {
            source = RebuildBandList(*product.Get());
        } catch (...) {
            // To this Refresh, whatever failed meant that the product could not be learnt.
            return Error(GSMRF_E_INFO_NO_PRODUCT);
        }
        if (source == EBandSource::None)
            return Error(GSMRF_E_INFO_PRODUCT_CODE);
        // A product that the host describes is not asked for its version, and so is looked at again next time.
        if (source == EBandSource::HostLists)
            return S_OK;

        // After a failed read the next Refresh builds the list again, and leaves the version unread.
        bool isStale = false;
        if (findings.isVersionReadable) {
            findings.dspVersion = ReadDspVersion();
            findings.isVersionReadable = findings.dspVersion.has_value();
            isStale = !findings.isVersionReadable;
        }
        findings.isStale = isStale;
        m_findings = findings;
        return S_OK;
    });
}

void CGsmRfInfo::OnProductChanged(const CProductNotice& notice)
{
    if (notice.a || notice.c)
        m_isAnotherPhone = true;
}

CGsmRfInfo::CFindings& CGsmRfInfo::GetFindings()
{
    if (m_isAnotherPhone.exchange(false))
        m_findings = {};
    return m_findings;
}

// The list is built aside and taken whole, so that a Refresh called back from inside the host's lists, or a getter
// meanwhile, finds the list as it was.
CGsmRfInfo::EBandSource CGsmRfInfo::RebuildBandList(IKvProduct& product)
{
    std::vector<std::int32_t> bands;
    const auto source = [&] {
        if (AddBandsFromHost(product, bands) && !bands.empty())
            return EBandSource::HostLists;
        const auto code = AskHost([&](auto out) { return product.GetProductCode(out); });
        if (!code)
            return EBandSource::None;
        AddBandsFromProductCode(*code, bands);
        return EBandSource::ProductCode;
    }();
    m_bands.swap(bands);
    return source;
}

std::optional<LONG> CGsmRfInfo::ReadDspVersion()
try {
    CDspVersionReadReq request(kVersionItem);
    CDspVersionReadResp reply;
    CheckHr(GetDefaultStream()->MsgIO(request, reply), kUnit.At(433));
    return reply.GetData(0);
} catch (const Oxv::CRefusal&) {
    throw; // not the phone's answer: the Refresh that was called back fails with it
} catch (...) {
    return std::nullopt;
}
