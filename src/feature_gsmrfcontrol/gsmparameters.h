// The settings of one order to receive or to transmit. Most are checked only when the order is given.
#pragma once

#include "feature_gsmrfcontrol/parameter.h"
#include "kv_common/product_api_feature.h"

// What both kinds have. These properties write to the global log, all others to their object's.
struct CCommonParameters {
    explicit CCommonParameters(const CParameterScope& scope);

    CParameter band;
    CParameter channel;
    CParameter afc;
    CParameter operationMode;
};

template <class Interface>
class CGsmParameters : public CDual<Interface> {
public:
    STDMETHODIMP get_Band(LONG* value) override { return this->GetOf(m_common.band, value); }
    STDMETHODIMP put_Band(LONG value) override { return this->PutTo(m_common.band, value); }
    STDMETHODIMP get_Channel(LONG* value) override { return this->GetOf(m_common.channel, value); }
    STDMETHODIMP put_Channel(LONG value) override { return this->PutTo(m_common.channel, value); }
    STDMETHODIMP get_Afc(LONG* value) override { return this->GetOf(m_common.afc, value); }
    STDMETHODIMP put_Afc(LONG value) override { return this->PutTo(m_common.afc, value); }
    STDMETHODIMP get_OperationMode(LONG* value) override { return this->GetOf(m_common.operationMode, value); }
    STDMETHODIMP put_OperationMode(LONG value) override { return this->PutTo(m_common.operationMode, value); }

    // For the RF control, which reads the settings directly, all of them at once under the object's lock, so that
    // they come from one state. A read of one that leaves a trace leaves it where the RF control takes the value.
    CCommonParameters GetCommon() const
    {
        const CReentrantHold serving = Hold(this->CallLock());
        return m_common;
    }

private:
    static const CParameterScope kScope;

    CCommonParameters m_common{kScope};
};

template <>
const CParameterScope CGsmParameters<IGsmRxParameters>::kScope;
template <>
const CParameterScope CGsmParameters<IGsmTxParameters>::kScope;

class CGsmRxParameters : public CProductApiFeature<CGsmRxParameters, CGsmParameters<IGsmRxParameters>> {
public:
    static constexpr const char* kTypeName = "class CGsmRxParameters";

    CGsmRxParameters();

    STDMETHODIMP get_Agc(LONG* value) override { return GetOf(m_agc, value); }
    STDMETHODIMP put_Agc(LONG value) override { return PutTo(m_agc, value); }
    STDMETHODIMP get_MonitorChannel(LONG* value) override { return GetOf(m_monitorChannel, value); }
    STDMETHODIMP put_MonitorChannel(LONG value) override { return PutTo(m_monitorChannel, value); }

    struct CSettings {
        CCommonParameters common;
        CParameter monitorChannel;
        CParameter agc;
    };
    CSettings ReadSettings() const
    {
        const CReentrantHold serving = Hold(CallLock());
        return {GetCommon(), m_monitorChannel, m_agc};
    }

private:
    CParameter m_agc;
    CParameter m_monitorChannel;
};

class CGsmTxParameters final : public CProductApiFeature<CGsmTxParameters, CGsmParameters<IGsmTxParameters>> {
public:
    static constexpr const char* kTypeName = "class CGsmTxParameters";

    CGsmTxParameters();

    STDMETHODIMP get_PowerLevel(LONG* value) override { return GetOf(m_powerLevel, value); }
    STDMETHODIMP put_PowerLevel(LONG value) override { return PutTo(m_powerLevel, value); }
    STDMETHODIMP get_Edge(LONG* value) override { return GetOf(m_edge, value); }
    STDMETHODIMP put_Edge(LONG value) override { return PutTo(m_edge, value); }
    STDMETHODIMP get_PaMode(LONG* value) override { return GetOf(m_paMode, value); }
    STDMETHODIMP put_PaMode(LONG value) override { return PutTo(m_paMode, value); }
    STDMETHODIMP get_DataType(LONG* value) override { return GetOf(m_dataType, value); }
    STDMETHODIMP put_DataType(LONG value) override { return PutTo(m_dataType, value); }

    struct CSettings {
        CCommonParameters common;
        CParameter powerLevel;
        CParameter edge;
        CParameter paMode;
        CParameter dataType;
    };
    CSettings ReadSettings() const
    {
        const CReentrantHold serving = Hold(CallLock());
        return {GetCommon(), m_powerLevel, m_edge, m_paMode, m_dataType};
    }

private:
    CParameter m_powerLevel;
    CParameter m_edge;
    CParameter m_paMode;
    CParameter m_dataType;
};
