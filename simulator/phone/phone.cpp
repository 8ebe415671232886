#include "phone/phone.h"

#include <stdexcept>

namespace Simulator {

std::vector<Bytes> CPhone::Answer(const Bytes& request)
{
    try {
        switch (request.at(kResourceAt)) {
        case CMemoryServer::kResource:
            return {m_memory.Answer(request)};
        case CCommonDspServer::kResource:
            return {m_commonDsp.Answer(request)};
        case CGsmDspServer::kResource:
            return {m_gsmDsp.Answer(request)};
        default:
            return {Refuse(request, ERefusal::NotReachable)};
        }
    } catch (const std::out_of_range&) {
        return {};
    }
}

} // namespace Simulator
