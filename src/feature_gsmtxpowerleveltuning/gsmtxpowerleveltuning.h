// Tunes the phone's Tx power: has it transmit sequences of bursts, and stores the coefficients that a station has
// worked out from them. One implementation serves every RF chip; each class below is a name and a chip.
#pragma once

#include "com/dual.h"
#include "feature_gsmtxpowerleveltuning/coefficients.h"
#include "kv_common/gsm_feature_base.h"
#include "kv_common/product_api_feature.h"
#include "kv_common/security_check_client.h"
#include "kv_productinformation_clientimpl/product_detection_client.h"

// How one class names itself in traces and location texts, and the chip that it serves.
struct CTxPowerClass {
    const char* name; // "CGsmTxPowerLevelTuning"
    CSourceUnit unit;
    const CTxPowerChip& chip;
};

class CTxPowerLevelTuning;
using CTxPowerLevelTuningFace = CDualAsNewest<IGsmTxPowerLevelTuning, IGsmTxPowerLevelTuning3, CTxPowerLevelTuning>;
using CTxPowerLevelTuning2Face = CDualAsNewest<IGsmTxPowerLevelTuning2, IGsmTxPowerLevelTuning3, CTxPowerLevelTuning>;

class CTxPowerLevelTuning : public CProductApiFeature<CTxPowerLevelTuning, IGsmTxPowerLevelTuning3,
                                                      CTxPowerLevelTuning2Face, CTxPowerLevelTuningFace>,
                            public CGsmFeatureBase,
                            public CProductDetectionClientImpl<CTxPowerLevelTuning>,
                            public CSecurityCheckClientImpl<CTxPowerLevelTuning> {
public:
    STDMETHODIMP Start() override;
    // The sequence may be of the host's own making.
    STDMETHODIMP Send(IGsmTxSequence* sequence) override;
    STDMETHODIMP SendCoefficients(IDoubleValues* values, LONG channel, LONG offTime, LONG onCount, LONG repeatCount,
                                  LONG txPowerClass) override;
    STDMETHODIMP Write(IDoubleValues* values) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP CreateTxSequence(IGsmTxSequence** sequence) override;
    STDMETHODIMP CreateDoubleValues(LONG band, LONG edge, LONG paMode, IDoubleValues** values) override;
    STDMETHODIMP Read(LONG band, LONG edge, LONG paMode, IDoubleValues** values) override;
    STDMETHODIMP get_IsFeatureSupported(VARIANT_BOOL* result) override;
    STDMETHODIMP SendCoefficients2(IDoubleValues* values, LONG channel, LONG offTime, LONG onCount, LONG repeatCount,
                                   LONG txPowerClass, LONG selection) override;

protected:
    CTxPowerLevelTuning(const CTxPowerClass& identity, CObjectName name)
        : CProductApiFeature(name), m_identity(identity)
    {
    }

private:
    struct CCoefficient {
        LONG id;
        double value;
    };

    // Where each call to the collection is checked.
    struct CReadSites {
        int count;
        int item;
        int identifier;
        int value;
    };

    void OnProductChanged(const CProductNotice& notice) override;

    CTraceName Trace(const char* method) const { return {m_identity.name, "::", method}; }
    CLocation At(int site) const { return m_identity.unit.At(site); }
    std::vector<CCoefficient> ReadCoefficients(IDoubleValues& values, const CReadSites& sites);
    LONG BandOfTable(LONG id, HRESULT failure);
    // Of Write, which fails with its own code for a value of no table.
    LONG ReloadBand(const std::vector<CCoefficient>& coefficients);

    const CTxPowerClass& m_identity;
    const CTxPowerChip& m_chip = m_identity.chip;
    // Set again when the host has seen another phone.
    CIndexRefreshMark m_indexRefresh;
};

extern const CTxPowerClass kGsmTxPowerLevelTuning;
extern const CTxPowerClass kGsmMorabPlusTxPowerLevelTuning;
extern const CTxPowerClass kGsmTarvoTxPowerLevelTuning;

class CGsmTxPowerLevelTuning final : public CTxPowerLevelTuning {
public:
    static constexpr const char* kTypeName = "class CGsmTxPowerLevelTuning";

    CGsmTxPowerLevelTuning() : CTxPowerLevelTuning(kGsmTxPowerLevelTuning, NameNextObject<CGsmTxPowerLevelTuning>()) {}
};

class CGsmMorabPlusTxPowerLevelTuning final : public CTxPowerLevelTuning {
public:
    static constexpr const char* kTypeName = "class CGsmMorabPlusTxPowerLevelTuning";

    CGsmMorabPlusTxPowerLevelTuning()
        : CTxPowerLevelTuning(kGsmMorabPlusTxPowerLevelTuning, NameNextObject<CGsmMorabPlusTxPowerLevelTuning>())
    {
    }
};

class CGsmTarvoTxPowerLevelTuning final : public CTxPowerLevelTuning {
public:
    static constexpr const char* kTypeName = "class CGsmTarvoTxPowerLevelTuning";

    CGsmTarvoTxPowerLevelTuning()
        : CTxPowerLevelTuning(kGsmTarvoTxPowerLevelTuning, NameNextObject<CGsmTarvoTxPowerLevelTuning>())
    {
    }
};
