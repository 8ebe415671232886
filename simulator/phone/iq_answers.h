// How the phone answers the tuning of its Tx IQ modulator, by hand and by itself.
#pragma once

#include "phone/frames.h"

#include <optional>

namespace Simulator {

// None when the request is not one of these.
std::optional<Bytes> AnswerGsmDspIq(const Bytes& request);
std::optional<Bytes> AnswerCommonDspIq(const Bytes& request);

} // namespace Simulator
