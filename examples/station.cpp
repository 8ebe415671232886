// A test station at its smallest: it creates the root object by its class id.
#include <kv_gsmrf_lib.h>

#include <wrl/client.h>

#include <cstdio>

using Microsoft::WRL::ComPtr;

namespace {

HRESULT Run()
{
    ComPtr<IUnknown> root;
    const HRESULT hr = CoCreateInstance(CLSID_GsmRf, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(root.GetAddressOf()));
    if (SUCCEEDED(hr))
        std::puts("Loaded kv_gsmrf_impl.dll and created the GSM RF root object.");
    return hr;
}

} // namespace

int main()
{
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) {
        hr = Run();
        CoUninitialize();
    }
    if (FAILED(hr))
        std::fprintf(stderr, "Failed with 0x%08lX.\n", hr);
    return FAILED(hr) ? 1 : 0;
}
