// Tunes the transmitter of the Dxr RF engine: measures its Tx ADC over a sweep, computes the predistortion and ramp
// tables on the host, and writes them into the phone's permanent memory whole. It demands no access level.
#pragma once

#include "kv_common/gsm_feature_base.h"
#include "kv_common/product_api_feature.h"

// The root wires it to its memory and RF control as it does every feature, though it uses neither.
class CGsmDxrTxTuning final : public CProductApiFeature<CGsmDxrTxTuning, IGsmDxrTxTuning>, public CGsmFeatureBase {
public:
    static constexpr const char* kTypeName = "class CGsmDxrTxTuning";

    STDMETHODIMP put_Band(LONG value) override;
    STDMETHODIMP CreateTxTuningParameters(IGsmDxrTxTuningParameters** parameters) override;
    STDMETHODIMP CreateCalculationParameters(IGsmDxrCalculationParameters** parameters) override;
    STDMETHODIMP CreateIqSamples(IGsmDxrIqSamples** samples) override;
    STDMETHODIMP MeasureTxAdcValues(IGsmDxrTxTuningParameters* parameters, IGsmDxrTxAdcValues** readings) override;
    STDMETHODIMP CreateAmplPhaseData(IGsmDxrAmplPhaseData** sweep) override;
    STDMETHODIMP Reserved(LONG, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP CreateTxTuningResults(IGsmDxrTxTuningResults** results) override;
    STDMETHODIMP Calculate(LONG position, IGsmDxrAmplPhaseData* sweep, IGsmDxrTxAdcValues* readings,
                           IGsmDxrCalculationParameters* parameters, IGsmDxrTxTuningResults* results) override;
    STDMETHODIMP WriteTuningTables(IGsmDxrTxTuningResults* results) override;
    STDMETHODIMP CreateCommonTxData(IGsmDxrCommonTxData** data) override;
    STDMETHODIMP WriteCommonTxData(IGsmDxrCommonTxData* data) override;
    // Has the DSP take the written records. The band must be set again afterwards, even when this fails.
    STDMETHODIMP ReloadTuningValues() override;

private:
    // Creates `Class` from `arguments` into `out`, once the band has been set.
    template <class Class, class IOut, class... Arguments>
    HRESULT CreateForBand(IOut** out, const Arguments&... arguments);
    void WriteRecord(std::uint32_t index, const Bytes& content);

    LONG m_band = 6;
    bool m_isBandSet = false;
};
