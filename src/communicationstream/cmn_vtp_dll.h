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
    CLibraryFunction<decltype(::VTPRegister)> VTPRegister;
    CLibraryFunction<decltype(::VTPUnregister)> VTPUnregister;
    CLibraryFunction<decltype(::VTPSend)> VTPSend;
    CLibraryFunction<decltype(::VTPReceive)> VTPReceive;
    CLibraryFunction<decltype(::VTPClearBuffer)> VTPClearBuffer;
    CLibraryFunction<decltype(::VTPGetObjectID)> VTPGetObjectID;
    CLibraryFunction<decltype(::VTPEnableObjectIDFilter)> VTPEnableObjectIDFilter;
    CLibraryFunction<decltype(::VTPReleaseObjectID)> VTPReleaseObjectID;
    CLibraryFunction<decltype(::VTPGetUTID)> VTPGetUTID;

private:
    HRESULT LoadStreamsDll();
    HRESULT GetFunctionAddresses();

    CLibrary m_library;
    unsigned m_majorVersion = 0;
    IDLogInterface& m_log;
};

} // namespace Oxv::Communication
