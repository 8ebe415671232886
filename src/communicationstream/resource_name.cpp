#include "communicationstream/frame.h"

#include "diagnostics/library_paths.h"
#include "platform/library.h"

std::string GetResourceName(ByteView frame)
{
    Frame::CheckOffset(frame, Frame::kResource);

    char name[256] = {};
    if (const auto library = CLibrary::Load(GetProductApiLibraryPath(kUtilityLibrary)))
        LoadStringA(library.Handle(), frame[Frame::kResource], name, sizeof name);
    return name;
}
