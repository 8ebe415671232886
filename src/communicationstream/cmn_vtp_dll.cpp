#include "communicationstream/cmn_vtp_dll.h"

#include "diagnostics/boundary.h"
#include "platform/registry.h"

#include <vector>

namespace Oxv::Communication {

namespace {

constexpr CSourceUnit kUnit{R"(..\kv_common\communicationstream\cmn_vtp_dll)"};

constexpr const char* kRegistryKey = R"(Software\Kalvane\OXV\Communication API)";
constexpr const char* kFolderValue = "StreamsDll";

constexpr unsigned kOldestVersion = 4;
constexpr unsigned kTimeStampVersion = 5;

std::optional<unsigned> ReadProductMajorVersion(const std::string& path)
{
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    std::vector<BYTE> block(size);
    void* root = nullptr;
    UINT rootSize = 0;
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", &root, &rootSize) || rootSize < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    return HIWORD(static_cast<const VS_FIXEDFILEINFO*>(root)->dwProductVersionMS);
}

} // namespace

CCmnVtpDll::CCmnVtpDll(IDLogInterface& log) : m_log(log)
{
    const CDLogFunctionTrace trace("Oxv::Communication::CCmnVtpDll::CCmnVtpDll", m_log);
}

CCmnVtpDll::~CCmnVtpDll()
{
    const CDLogFunctionTrace trace("Oxv::Communication::CCmnVtpDll::~CCmnVtpDll", m_log);
    m_library = {};
}

HRESULT CCmnVtpDll::Initialize()
{
    return UnlockedCall("Oxv::Communication::CCmnVtpDll::Initialize", m_log, [&] {
        CheckHr(LoadStreamsDll(), kUnit.Here());
        CheckHr(GetFunctionAddresses(), kUnit.Here());
        return STREAM_S_OK;
    });
}

HRESULT CCmnVtpDll::LoadStreamsDll()
{
    const CDLogFunctionTrace trace("Oxv::Communication::CCmnVtpDll::LoadStreamsDll", m_log);

    const CMachineKey key(kRegistryKey);
    if (!key.IsOpen())
        return SetStreamApiComError(m_log, STREAM_E_REGISTRY_KEY, {kRegistryKey});

    const auto folder = key.Read(kFolderValue).value_or(CRegistryValue{}).Text();
    const std::string path = folder.value_or("") + R"(\cmn_vtp.dll)";
    if (!folder || !FitsMaxPath(path))
        return SetStreamApiComError(m_log, STREAM_E_REGISTRY_VALUE, {kFolderValue});

    m_library = CLibrary::Load(path);
    if (!m_library)
        return SetStreamApiComError(m_log, STREAM_E_LIBRARY_LOAD);

    const auto version = ReadProductMajorVersion(path);
    if (!version)
        return SetStreamApiComError(m_log, STREAM_E_LIBRARY_NO_VERSION);

    m_majorVersion = *version;
    if (m_majorVersion < kOldestVersion) {
        m_library = {};
        return SetStreamApiComError(m_log, STREAM_E_LIBRARY_TOO_OLD);
    }
    return STREAM_S_OK;
}

HRESULT CCmnVtpDll::GetFunctionAddresses()
{
    const CDLogFunctionTrace trace("Oxv::Communication::CCmnVtpDll::GetFunctionAddresses", m_log);

    // A library that lacks any function of its version is not to be trusted, whether we call that function or not.
    const char* firstMissing = nullptr;
    const auto require = [&](const char* name) {
        if (firstMissing == nullptr && !m_library.Exports(name))
            firstMissing = name;
    };
    const auto resolve = [&]<class Function>(const char* name, CLibraryFunction<Function>& function) {
        require(name);
        function = m_library.Find<Function>(name);
    };

    resolve("VTPRegister", VTPRegister);
    resolve("VTPUnregister", VTPUnregister);
    resolve("VTPSend", VTPSend);
    require("VTPCancelSend");
    resolve("VTPReceive", VTPReceive);
    resolve("VTPClearBuffer", VTPClearBuffer);
    require("VTPCancelReceive");
    require("VTPDefineFilter");
    require("VTPEnableUserFilter");
    require("VTPClearFilter");
    require("VTPSubscribeEvents");
    require("VTPUnSubscribeEvents");
    require("VTPSetOnSentCallBack");
    require("VTPReleaseCallBack");
    resolve("VTPGetObjectID", VTPGetObjectID);
    resolve("VTPEnableObjectIDFilter", VTPEnableObjectIDFilter);
    resolve("VTPReleaseObjectID", VTPReleaseObjectID);
    resolve("VTPGetUTID", VTPGetUTID);
    require("VTPSetOnReceivedCallBack");
    if (m_majorVersion >= kTimeStampVersion) {
        require("VTPGetRxMessageCount");
        require("VTPEnableTimeStamp");
    }

    if (firstMissing != nullptr) {
        m_library = {};
        return SetStreamApiComError(m_log, STREAM_E_LIBRARY_EXPORT, {firstMissing});
    }
    return STREAM_S_OK;
}

} // namespace Oxv::Communication
