// What the encoder and the decoder share. Widths are in bits: 8, 16 or 32.
#pragma once

#include "helpers/base_impl.h"

namespace Oxv::ServerApi {

enum class ECoderMode {
    SubBlock, // has an id and a length, and a size that is a multiple of 4
    Message,  // a whole frame with its header
    Inline,   // nothing but its fields
};

class CCoderBase {
public:
    // That of the generated function which uses the coder. It opens the inserts of nearly every error.
    const char* GetName() const { return m_name; }
    CKplVersion GetKplVersion() const { return m_version; }
    bool IsMessageMode() const { return m_mode == ECoderMode::Message; }
    bool IsSubBlockMode() const { return m_mode == ECoderMode::SubBlock; }

protected:
    CCoderBase(const char* name, CKplVersion version, ECoderMode mode) : m_name(name), m_version(version), m_mode(mode)
    {
    }

private:
    const char* m_name;
    CKplVersion m_version;
    ECoderMode m_mode;
};

} // namespace Oxv::ServerApi
