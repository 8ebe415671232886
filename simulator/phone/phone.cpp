#include "phone/phone.h"

#include <stdexcept>

namespace Simulator {

std::vector<Bytes> CPhone::Answer(const Bytes& request)
{
    try {
        if (request.at(kResourceAt) == CMemoryServer::kResource)
            return {m_memory.Answer(request)};
        return {Refuse(request, ERefusal::NotReachable)};
    } catch (const std::out_of_range&) {
        return {};
    }
}

} // namespace Simulator
