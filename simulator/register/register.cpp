// Registers the binaries in this program's folder for the tests and examples: the classes, type libraries and paths
// that a station registers for the DLL, and the simulated host, which must stand beside this program.
#include <kv_gsmrf_lib.h>
#include <sim_host.h>

#include <wrl/client.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

using std::filesystem::path;

namespace {

void SetText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text)
{
    const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (RegSetKeyValueW(root, key.c_str(), name, REG_SZ, text.c_str(), size) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the registry key " + path(key).string());
}

void RegisterServer(REFCLSID classId, const path& dll, const std::wstring& progId = {})
{
    wchar_t id[40];
    StringFromGUID2(classId, id, std::size(id));
    const std::wstring key = L"CLSID\\" + std::wstring(id) + L"\\InprocServer32";
    SetText(HKEY_CLASSES_ROOT, key, nullptr, dll);
    SetText(HKEY_CLASSES_ROOT, key, L"ThreadingModel", L"Both");
    if (!progId.empty())
        SetText(HKEY_CLASSES_ROOT, progId + L"\\CLSID", nullptr, id);
}

void RegisterTypeLibrary(const path& dll)
{
    Microsoft::WRL::ComPtr<ITypeLib> library;
    if (FAILED(LoadTypeLibEx(dll.c_str(), REGKIND_REGISTER, library.GetAddressOf())))
        throw std::runtime_error("cannot register the type library in " + dll.string());
}

void RegisterAll(const path& folder)
{
    RegisterServer(CLSID_GsmRf, folder / "kv_gsmrf_impl.dll");
    RegisterServer(CLSID_GsmDxrTxTuning, folder / "kv_gsmrf_impl.dll");
    RegisterTypeLibrary(folder / "kv_utility_lib.dll");
    RegisterTypeLibrary(folder / "kv_gsmrf_lib.dll");

    RegisterServer(__uuidof(SimulatedHost), folder / "sim_host.dll", L"GsmSimulator.Host");
    RegisterTypeLibrary(folder / "sim_host.dll");

    const std::wstring framework = LR"(Software\Kalvane\OXV\)";
    SetText(HKEY_LOCAL_MACHINE, framework + L"Communication API", L"StreamsDll", folder);
    SetText(HKEY_LOCAL_MACHINE, framework + L"Diagnostic Log", L"DiagnosticLogFilesPath", folder);
    SetText(HKEY_LOCAL_MACHINE, framework + L"OXV Server API", L"Message DLL", folder / "kv_server_msg.dll");
}

} // namespace

int main()
try {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    RegisterAll(path(program).parent_path());
    return 0;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "sim_register: %s\n", failure.what());
    return 1;
}
