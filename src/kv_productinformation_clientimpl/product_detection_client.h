// Telling a feature that the host has detected another phone, so that it can forget what it knew of the last one.
#pragma once

#include "kv_common/subsystem_access.h"

// What the flags mean is the host's affair; each feature has its own rule for them.
struct CProductNotice {
    bool a;
    bool b;
    bool c;
    IKvProduct* product; // borrowed; may be null
};

class CProductDetectionClient {
protected:
    CProductDetectionClient();
    ~CProductDetectionClient();

    // Subscribes, unless that has been done. `owner` is the object that this is a part of.
    void Connect(CComRoot& owner, const ISetSubsystemAccessImpl& access);

private:
    class CProductDetectionEvents;

    // Runs on any thread, even inside one of the feature's own calls, so it must wait for none of them.
    virtual void OnProductChanged(const CProductNotice& notice) = 0;

    // All set, or none.
    ComPtr<CProductDetectionEvents> m_sink;
    ComPtr<IKvProductDetectionSource> m_source;
    DWORD m_cookie = 0;
};

// A public base of the feature X, which subscribes when X is given its subsystem access.
template <class X>
class CProductDetectionClientImpl : public CProductDetectionClient {
public:
    void OnFeatureAccessSet() { Connect(static_cast<X&>(*this), static_cast<X&>(*this)); }
};
