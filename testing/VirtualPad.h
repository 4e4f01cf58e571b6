// Test support: a pad in SDL's game-controller layout made inside the program, for tests and benches
// of the pad reader; its buttons and axes numbered as the layout names them. Link SDL2 to use it.
#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace vorelin::testing {

class VirtualPad {
public:
    static constexpr Sint16 kFull = 32'767;

    VirtualPad()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) {
            throw std::runtime_error(std::string("no virtual pad: ") + SDL_GetError());
        }
        joystick_ = SDL_JoystickOpen(index);
        id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { Detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    [[nodiscard]] SDL_JoystickID id() const { return id_; }

    // Taken by SDL at the reader's next read, as a pad's report would be.
    void Axis(SDL_GameControllerAxis axis, Sint16 value) const { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
    void Stick(Sint16 x, Sint16 y) const
    {
        Axis(SDL_CONTROLLER_AXIS_LEFTX, x);
        Axis(SDL_CONTROLLER_AXIS_LEFTY, y);
    }
    void Button(SDL_GameControllerButton button, bool down) const
    {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    // A report as a real pad's several reports between two reads leave it in SDL's queue.
    void Report(SDL_GameControllerAxis axis, Sint16 value) const
    {
        SDL_Event event{};
        event.type = SDL_CONTROLLERAXISMOTION;
        event.caxis.which = id_;
        event.caxis.axis = static_cast<Uint8>(axis);
        event.caxis.value = value;
        SDL_PushEvent(&event);
    }
    // Unplugged: gone at once, as SDL tells of a pad whose device went away.
    void Detach()
    {
        if (joystick_ == nullptr) {
            return;
        }
        SDL_JoystickClose(std::exchange(joystick_, nullptr));
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id_) {
                SDL_JoystickDetachVirtual(index);
                return;
            }
        }
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

} // namespace vorelin::testing
