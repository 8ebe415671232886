// What a test can have happen in place of the phone's next answer.
#pragma once

#include "phone/phone.h"

#include <functional>

namespace Simulator {

// Gives the frames that come back. The phone acts on the request only if this passes it on.
using Reply = std::function<std::vector<Bytes>(const Bytes& request, CPhone& phone)>;

// Exactly these, header and all.
inline Reply Frames(const std::vector<Bytes>& frames)
{
    return [frames](const Bytes&, CPhone&) { return frames; };
}

inline Reply Silence()
{
    return Frames({});
}

// A message, from its id on, in a frame that answers the request.
inline Reply Answer(const Bytes& message)
{
    return [message](const Bytes& request, CPhone&) { return std::vector<Bytes>{ReplyTo(request, message)}; };
}

inline Reply Refusal(ERefusal refusal)
{
    return [refusal](const Bytes& request, CPhone&) { return std::vector<Bytes>{Refuse(request, refusal)}; };
}

inline Reply MemoryStatus(std::uint8_t status)
{
    return [status](const Bytes& request, CPhone&) {
        return std::vector<Bytes>{CMemoryServer::StatusReply(request, status)};
    };
}

// The phone's own answer, damaged on its way back.
inline Reply Altered(const std::function<void(Bytes& frame)>& alter)
{
    return [alter](const Bytes& request, CPhone& phone) {
        auto frames = phone.Answer(request);
        for (Bytes& frame : frames)
            alter(frame);
        return frames;
    };
}

} // namespace Simulator
