#include "kv_common/create_object.h"

HRESULT HandOverAccess(IUnknown* object, IKvSubsystemAccess* access)
{
    const auto receiver = Query<ISetSubsystemAccess>(object);
    return receiver ? receiver->SetSubsystemAccess(access) : SetFrameworkComError(FRAMEWORK_E_TAKES_NO_ACCESS);
}
