// Tunes the phone's receiver: runs the DSP's Rx tuning sequence, hands its values out and stores them. There is one
// class for each RF chip, all with one implementation; what a chip does differently stands in its table.
#pragma once

#include "communicationstream/frame.h"
#include "feature_gsmrxsequence/gsmrxseqparameters.h"
#include "kv_common/product_api_feature.h"
#include "kv_common/security_check_client.h"
#include "kv_productinformation_clientimpl/product_detection_client.h"

#include <wkm_gsm_dsp_test_kpl.h>

#include "com_collections/double_values.h"
#include "com_collections/given_values.h"
#include "feature_gsmrxsequence/rx_validators.h"
#include "kv_common/create_object.h"

#include <array>
#include <map>

// The value collections of one chip's sequence, each with its own class.
struct CRxCollections {
    using Create = HRESULT (*)(IDoubleValues** values);

    template <auto Validator>
    static HRESULT Make(IDoubleValues** values)
    {
        return CreateObject<CDoubleValuesImpl<Validator>>(values);
    }

    Create channels;
    std::array<Create, kRxBandCount> bands; // in the order of kBands
};

template <const CRxChip& Chip>
inline constexpr CRxCollections kCollectionsOf = {
    &CRxCollections::Make<&IsValidChannel<Chip>>,
    {&CRxCollections::Make<&IsValidTuningValue<Chip, 0>>, &CRxCollections::Make<&IsValidTuningValue<Chip, 1>>,
     &CRxCollections::Make<&IsValidTuningValue<Chip, 2>>, &CRxCollections::Make<&IsValidTuningValue<Chip, 3>>}};

class CRxSequence : public CProductApiFeature<CRxSequence, IGsmRxSequence, IGsmRxSequence2, IGsmRxSequence3>,
                    public CGsmFeatureBase,
                    public CProductDetectionClientImpl<CRxSequence>,
                    public CSecurityCheckClientImpl<CRxSequence> {
public:
    STDMETHODIMP Reserved1() override { return S_OK; }
    STDMETHODIMP Reserved2() override { return S_OK; }
    STDMETHODIMP CreateRxSequenceParameters(LONG band, IGsmRxSequenceParameters** parameters) override;
    STDMETHODIMP GetChannelFrequencies(LONG band, IDoubleValues** frequencies) override;
    // Its values are those of the band of the last parameters made here, whatever band `parameters` has.
    STDMETHODIMP Tune(IGsmRxSequenceParameters* parameters, IDoubleValues** values) override;
    STDMETHODIMP Write(IDoubleValues* values) override;
    STDMETHODIMP WaitForTuningResults(LONG milliseconds, IDoubleValues** values) override;
    // Nothing else may use the stream until the results have been waited for.
    STDMETHODIMP StartTune(IGsmRxSequenceParameters* parameters) override;
    STDMETHODIMP WriteSigned(IDoubleValues* values) override;
    STDMETHODIMP CreateTuningValues(LONG band, IDoubleValues** values) override;

protected:
    CRxSequence(const CRxChip& chip, const CRxCollections& collections, CObjectName name);
    ~CRxSequence() override;

private:
    CTraceName NameOf(const char* method) const { return {m_chip.className, method}; }
    CSourceUnit Unit() const { return CSourceUnit{m_chip.sourceUnit}; }
    // A request with the groups' fields, read ahead of a tuning's steps; false where not all of them could be read.
    struct CReadRequest {
        Oxv::ServerApi::GsmDspTest::CTestRxSequence request;
        bool isWhole = false;
    };
    CReadRequest ReadRequest(const CHeld<IGsmRxSequenceParameters>& parameters);
    // The step in which the request takes the parameters, after the radio is stopped; it tells there what could not
    // be read.
    Oxv::ServerApi::GsmDspTest::CTestRxSequence AddRxSequenceParams(CReadRequest read);
    void SetReceiveTimeOut(LONG milliseconds);
    // `request` is null for the results of a started sequence. The values are those of `band`, whatever band was
    // chosen while the phone measured.
    HRESULT HandOutResults(ByteView frame, Oxv::ServerApi::GsmDspTest::CTestRxSequence* request, LONG band,
                           IDoubleValues** values);
    ComPtr<IDoubleValues> CreateBandValues(LONG band);

    // All that a tuning takes from its parameters and from this object before it asks the phone.
    struct CTuning {
        CReadRequest request;
        LONG timeout;
        LONG band;
    };
    // What a Write takes from the caller's values before it asks the phone anything: each value, and for one that is
    // stored as a pair the value of its partner, where the collection has one.
    struct CStoredValues {
        CGivenValues given;
        std::vector<std::optional<double>> partners; // one for each given value
    };
    // Offsets are stored as signed numbers or else as the DSP's unsigned ones.
    HRESULT Store(IDoubleValues* values, bool isSigned);
    CStoredValues ReadStoredValues(const CHeld<IDoubleValues>& source) const;
    HRESULT AddTuningValuesToCollection(const CStoredValues& source, IDoubleValues& target, bool isSigned);
    void OnProductChanged(const CProductNotice& notice) override;

    const CRxChip& m_chip;
    const CRxCollections& m_collections;
    std::atomic<LONG> m_band = -1;
    const CAfcInit m_afcInit = std::make_shared<std::atomic<LONG>>(0);
    CIndexRefreshMark m_indexRefresh;

    // A product notice empties it, from any thread, so it is locked only while it is looked at. Each notice is
    // counted, so that an answer which one of them overtook is not kept.
    CLock m_frequenciesLock;
    std::map<LONG, ComPtr<IDoubleValues>> m_frequencies;
    unsigned m_productChanges = 0;
};

// The generic chip's sequence, which the others resemble.
class CGsmRxSequence final : public CRxSequence {
public:
    static constexpr const char* kTypeName = "class CGsmRxSequence";
    CGsmRxSequence() : CRxSequence(kPelkaRx, kCollectionsOf<kPelkaRx>, NameNextObject<CGsmRxSequence>()) {}
};

class CGsmTarvoRxSequence final : public CRxSequence {
public:
    static constexpr const char* kTypeName = "class CGsmTarvoRxSequence";
    CGsmTarvoRxSequence() : CRxSequence(kTarvoRx, kCollectionsOf<kTarvoRx>, NameNextObject<CGsmTarvoRxSequence>()) {}
};

class CGsmMorabRxSequence final : public CRxSequence {
public:
    static constexpr const char* kTypeName = "class CGsmMorabRxSequence";
    CGsmMorabRxSequence() : CRxSequence(kMorabRx, kCollectionsOf<kMorabRx>, NameNextObject<CGsmMorabRxSequence>()) {}
};

// The Dxr engine's sequence stores nothing.
class CGsmDxrRxSequence final : public CRxSequence {
public:
    static constexpr const char* kTypeName = "class CGsmDxrRxSequence";
    CGsmDxrRxSequence() : CRxSequence(kDxrRx, kCollectionsOf<kDxrRx>, NameNextObject<CGsmDxrRxSequence>()) {}
};
