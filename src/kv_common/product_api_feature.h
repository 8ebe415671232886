// The base of every COM class that works for the host.
#pragma once

#include "com/object.h"
#include "kv_common/connection_client.h"
#include "kv_common/diagnostic_log_client.h"
#include "kv_common/error_handler.h"

// Gives X the interfaces of `Faces`, subsystem access, a log, a stream and Error(). X states its name as kTypeName.
// X or another of its bases may have a public OnFeatureAccessSet(), whose failure is then that of the hand-over.
template <class X, class... Faces>
class CProductApiFeature : public CComObject<Faces..., ISetSubsystemAccessImpl>,
                           public CDiagnosticLogClient,
                           public CConnectionClientImpl,
                           public CErrorHandler<X> {
protected:
    // Where X is the one implementation of several classes, each passes its own name.
    explicit CProductApiFeature(CObjectName name = NameNextObject<X>())
        : CDiagnosticLogClient(name), CConnectionClientImpl(*this, *this, name.type, Log())
    {
    }

    void FinalRelease() override { ReleaseAllStreams(); }

private:
    HRESULT OnSubsystemAccessSet() noexcept final
    {
        SetUpFromAccess(this->FindSubsystemAccess());
        return this->ComCall(Log(), [&] {
            if constexpr (requires { &X::OnFeatureAccessSet; })
                static_cast<X*>(this)->OnFeatureAccessSet();
            return S_OK;
        });
    }
};
