// Finds the texts of the server errors.
#include "helpers/base_impl.h"

#include "platform/library.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace Oxv::ServerApi {

namespace {

CLibrary LoadMessageDll()
{
    const std::string name = "kv_server_msg.dll";
    for (const std::string& path : {ThisModuleFolder() + name, name}) {
        if (auto library = CLibrary::LoadAsData(path))
            return library;
    }

    // This value need not be terminated.
    const auto value = CMachineKey(R"(Software\Kalvane\OXV\OXV Server API)").Read("Message DLL");
    if (!value || value->type != REG_SZ)
        return {};
    return CLibrary::LoadAsData(value->bytes.substr(0, value->bytes.find('\0')));
}

} // namespace

std::string DescribeError(HRESULT code, Inserts inserts)
{
    const CLibrary library = LoadMessageDll();
    if (!library)
        return "No error description available";

    const auto message = FindMessage(FORMAT_MESSAGE_FROM_HMODULE, library.Handle(), code, LANG_NEUTRAL);
    return message ? FillInserts(*message, inserts) : "Unable to format error description";
}

} // namespace Oxv::ServerApi
