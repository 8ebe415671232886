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

    // For the RF control, which reads the settings directly. Each of these accessors takes the object's lock itself,
    // which is re-entrant: a caller that reads several holds it around them all, so that they come from one state.
    CCommonParameters GetCommon() const
    {
        const CReentrantHold serving = Hold(this->CallLock());
        return m_common;
    }

protected:
    // The trace is left first, outside the lock, as the getter leaves it before it reads.
    LONG Read(const CParameter& parameter) const
    {
        parameter.TraceRead();
        const CReentrantHold serving = Hold(this->CallLock());
        return parameter.Value();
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

    LONG GetAgc() const { return Read(m_agc); }
    LONG GetMonitorChannel() const { return Read(m_monitorChannel); }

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

    LONG GetPowerLevel() const { return Read(m_powerLevel); }
    LONG GetEdge() const { return Read(m_edge); }
    LONG GetPaMode() const { return Read(m_paMode); }
    LONG GetDataType() const { return Read(m_dataType); }

private:
    CParameter m_powerLevel;
    CParameter m_edge;
    CParameter m_paMode;
    CParameter m_dataType;
};
