// SDL's functions looked up by name in the library loaded at run time, from one table.
#include "SdlLibrary.h"

#include <QLibrary>
#include <QString>

#include <tuple>

namespace vorelin {
namespace {

// Opens SDL at run time and fills an SdlLibrary with the addresses of its functions. The table
// pairs each exported name with the member that receives its address, and LoadSdl walks it once
// the library is open. The outcome is all or nothing: the caller gets a struct with every slot in
// the table set, or an empty optional.
template <typename Function> struct Entry {
    const char* name;
    Function SdlLibrary::*slot;
};

// Function is deduced from each member pointer, so the entries differ in type and need a tuple
// rather than an array. A member added to SdlLibrary without a row here stays null even when
// LoadSdl succeeds.
constexpr std::tuple kEntries{
    Entry{"SDL_SetMainReady", &SdlLibrary::SetMainReady},
    Entry{"SDL_SetHint", &SdlLibrary::SetHint},
    Entry{"SDL_InitSubSystem", &SdlLibrary::InitSubSystem},
    Entry{"SDL_QuitSubSystem", &SdlLibrary::QuitSubSystem},
    Entry{"SDL_AddEventWatch", &SdlLibrary::AddEventWatch},
    Entry{"SDL_DelEventWatch", &SdlLibrary::DelEventWatch},
    Entry{"SDL_PeepEvents", &SdlLibrary::PeepEvents},
    Entry{"SDL_NumJoysticks", &SdlLibrary::NumJoysticks},
    Entry{"SDL_JoystickGetDeviceInstanceID", &SdlLibrary::JoystickGetDeviceInstanceID},
    Entry{"SDL_IsGameController", &SdlLibrary::IsGameController},
    Entry{"SDL_GameControllerOpen", &SdlLibrary::GameControllerOpen},
    Entry{"SDL_GameControllerClose", &SdlLibrary::GameControllerClose},
    Entry{"SDL_GameControllerPath", &SdlLibrary::GameControllerPath},
    Entry{"SDL_GameControllerGetAttached", &SdlLibrary::GameControllerGetAttached},
    Entry{"SDL_GameControllerGetButton", &SdlLibrary::GameControllerGetButton},
    Entry{"SDL_GameControllerGetAxis", &SdlLibrary::GameControllerGetAxis},
    Entry{"SDL_GameControllerUpdate", &SdlLibrary::GameControllerUpdate},
};

} // namespace

std::optional<SdlLibrary> LoadSdl()
{
    // QLibrary never unloads on destruction: SDL stays, as its threads and hooks need it to.
    QLibrary library(QString::fromLatin1(kSdlLibraryFile));
    if (!library.load()) {
        return std::nullopt;
    }
    SdlLibrary sdl;
    const bool resolved = std::apply(
        [&](const auto&... entry) {
            const auto resolve = [&](const auto& each) {
                using Function = std::remove_reference_t<decltype(sdl.*each.slot)>;
                // QLibrary hands back a generic function pointer; the cast restores the type the
                // slot was declared with.
                sdl.*each.slot = reinterpret_cast<Function>(library.resolve(each.name));
                return sdl.*each.slot != nullptr;
            };
            // The fold stops at the first name not found and leaves the later slots null, so a
            // partly filled struct must not be returned.
            return (resolve(entry) && ...);
        },
        kEntries);
    if (!resolved) {
        return std::nullopt;
    }
    return sdl;
}

} // namespace vorelin
