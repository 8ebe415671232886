// The binding to the communication library: finds it through the registry, checks its version, resolves its exports.
#pragma once

#include "diagnostics/log.h"
#include "platform/library.h"

#include <cmn_vtp.h>

namespace Oxv::Communication {

class CCmnVtpDll {
public:
    explicit CCmnVtpDll(IDLogInterface& log);
    ~CCmnVtpDll();

    HRESULT Initialize();

    // To be called only after Initialize has succeeded.
    decltype(&::VTPRegister) VTPRegister = nullptr;
    decltype(&::VTPUnregister) VTPUnregister = nullptr;
    decltype(&::VTPSend) VTPSend = nullptr;
    decltype(&::VTPReceive) VTPReceive = nullptr;
    decltype(&::VTPClearBuffer) VTPClearBuffer = nullptr;
    decltype(&::VTPGetObjectID) VTPGetObjectID = nullptr;
    decltype(&::VTPEnableObjectIDFilter) VTPEnableObjectIDFilter = nullptr;
    decltype(&::VTPReleaseObjectID) VTPReleaseObjectID = nullptr;
    decltype(&::VTPGetUTID) VTPGetUTID = nullptr;

private:
    HRESULT LoadStreamsDll();
    HRESULT GetFunctionAddresses();

    CLibrary m_library;
    unsigned m_majorVersion = 0;
    IDLogInterface& m_log;
};

} // namespace Oxv::Communication
