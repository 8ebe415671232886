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
    STDMETHODIMP get_Band(LONG* value) override { return m_common.band.Get(value); }
    STDMETHODIMP put_Band(LONG value) override { return m_common.band.Put(value); }
    STDMETHODIMP get_Channel(LONG* value) override { return m_common.channel.Get(value); }
    STDMETHODIMP put_Channel(LONG value) override { return m_common.channel.Put(value); }
    STDMETHODIMP get_Afc(LONG* value) override { return m_common.afc.Get(value); }
    STDMETHODIMP put_Afc(LONG value) override { return m_common.afc.Put(value); }
    STDMETHODIMP get_OperationMode(LONG* value) override { return m_common.operationMode.Get(value); }
    STDMETHODIMP put_OperationMode(LONG value) override { return m_common.operationMode.Put(value); }

    const CCommonParameters& GetCommon() const { return m_common; }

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

    STDMETHODIMP get_Agc(LONG* value) override { return m_agc.Get(value); }
    STDMETHODIMP put_Agc(LONG value) override { return m_agc.Put(value); }
    STDMETHODIMP get_MonitorChannel(LONG* value) override { return m_monitorChannel.Get(value); }
    STDMETHODIMP put_MonitorChannel(LONG value) override { return m_monitorChannel.Put(value); }

    LONG GetAgc() const { return m_agc.Read(); }
    LONG GetMonitorChannel() const { return m_monitorChannel.Read(); }

private:
    CParameter m_agc;
    CParameter m_monitorChannel;
};

class CGsmTxParameters final : public CProductApiFeature<CGsmTxParameters, CGsmParameters<IGsmTxParameters>> {
public:
    static constexpr const char* kTypeName = "class CGsmTxParameters";

    CGsmTxParameters();

    STDMETHODIMP get_PowerLevel(LONG* value) override { return m_powerLevel.Get(value); }
    STDMETHODIMP put_PowerLevel(LONG value) override { return m_powerLevel.Put(value); }
    STDMETHODIMP get_Edge(LONG* value) override { return m_edge.Get(value); }
    STDMETHODIMP put_Edge(LONG value) override { return m_edge.Put(value); }
    STDMETHODIMP get_PaMode(LONG* value) override { return m_paMode.Get(value); }
    STDMETHODIMP put_PaMode(LONG value) override { return m_paMode.Put(value); }
    STDMETHODIMP get_DataType(LONG* value) override { return m_dataType.Get(value); }
    STDMETHODIMP put_DataType(LONG value) override { return m_dataType.Put(value); }

    LONG GetPowerLevel() const { return m_powerLevel.Read(); }
    LONG GetEdge() const { return m_edge.Read(); }
    LONG GetPaMode() const { return m_paMode.Read(); }
    LONG GetDataType() const { return m_dataType.Read(); }

private:
    CParameter m_powerLevel;
    CParameter m_edge;
    CParameter m_paMode;
    CParameter m_dataType;
};
