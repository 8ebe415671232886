// Turns a server's refusal of a request into its own error, before the expected response fails on the message id.
#pragma once

#include "helpers/base_impl.h"

namespace Oxv::ServerApi {

inline bool TryDecode(CBaseImpl& response, ByteView frame)
{
    try {
        response.SetData(frame);
        return true;
    } catch (const CException&) {
        return false;
    }
}

// The three classes are those of one server, so a refusal by any other is not recognised. Every reply passes here; the
// sites are read only for a refusal (see CheckVersion).
template <class NotIdentified, class NotReachable, class NotAuthenticated>
void CheckRefusals(ByteView frame, const CLocation& notIdentified, const CLocation& notReachable,
                   const CLocation& notAuthenticated)
{
    if (!Frame::IsCommonMessage(frame))
        return;

    const std::uint8_t resource = frame[Frame::kResource];
    if (NotIdentified refusal; TryDecode(refusal, frame)) {
        RaiseError(notIdentified, SERVER_E_NOT_IDENTIFIED,
                   {resource, refusal.GetNotServedMessageid(), refusal.GetNotServedSubmessageid()});
    }
    if (NotReachable refusal; TryDecode(refusal, frame))
        RaiseError(notReachable, SERVER_E_NOT_REACHABLE, {resource, refusal.GetNotDeliveredMessageid()});
    if (NotAuthenticated refusal; TryDecode(refusal, frame))
        RaiseError(notAuthenticated, SERVER_E_NOT_AUTHENTICATED);
}

} // namespace Oxv::ServerApi
