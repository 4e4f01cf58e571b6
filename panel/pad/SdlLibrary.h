// SDL's game-controller functions, loaded when the panel first looks for a pad rather than with the
// program: linked at load time, SDL and the thirty-odd libraries it needs (sound, video, codecs) cost
// every start-up milliseconds and megabytes, also where no pad is ever attached.
#pragma once

#include <SDL.h>

#include <optional>

namespace vorelin {

// The file the system's loader knows SDL 2 by; the same one a program linked against it has loaded.
#ifdef _WIN32
inline constexpr char kSdlLibraryFile[] = "SDL2.dll";
#else
inline constexpr char kSdlLibraryFile[] = "libSDL2-2.0.so.0";
#endif

// Exactly the functions the pad reader calls, each of SDL's own type.
struct SdlLibrary {
    decltype(&SDL_SetMainReady) SetMainReady = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_AddEventWatch) AddEventWatch = nullptr;
    decltype(&SDL_DelEventWatch) DelEventWatch = nullptr;
    decltype(&SDL_PeepEvents) PeepEvents = nullptr;
    decltype(&SDL_NumJoysticks) NumJoysticks = nullptr;
    decltype(&SDL_JoystickGetDeviceInstanceID) JoystickGetDeviceInstanceID = nullptr;
    decltype(&SDL_IsGameController) IsGameController = nullptr;
    decltype(&SDL_GameControllerOpen) GameControllerOpen = nullptr;
    decltype(&SDL_GameControllerClose) GameControllerClose = nullptr;
    decltype(&SDL_GameControllerPath) GameControllerPath = nullptr;
    decltype(&SDL_GameControllerGetAttached) GameControllerGetAttached = nullptr;
    decltype(&SDL_GameControllerGetButton) GameControllerGetButton = nullptr;
    decltype(&SDL_GameControllerGetAxis) GameControllerGetAxis = nullptr;
    decltype(&SDL_GameControllerUpdate) GameControllerUpdate = nullptr;
};

// SDL loaded (it stays loaded for the program's life) and every function above resolved; nothing
// where SDL is not installed or is older than one of them (SDL_GameControllerPath came with 2.24).
[[nodiscard]] std::optional<SdlLibrary> LoadSdl();

} // namespace vorelin
