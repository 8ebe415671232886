// Listening to the dispatch events of a host's object.
#pragma once

#include "com/root.h"

#include <ocidl.h>

#include <functional>

// A member of the object that listens. It does not keep that object alive, except while one of its events is handled,
// and a host that goes on calling after the subscription has ended reaches nothing.
class CEventSubscription {
public:
    // Runs on the host's thread. What it throws is reported and not passed on.
    using Handler = std::function<void(DISPID event)>;

    CEventSubscription();
    ~CEventSubscription();

    // Ends an earlier subscription first.
    HRESULT Advise(IUnknown* source, REFIID events, CComRoot& listener, Handler handler) noexcept;
    void Unadvise();

private:
    class CSink;

    ComPtr<CSink> m_sink;
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};
