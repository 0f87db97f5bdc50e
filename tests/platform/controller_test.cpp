// SPDX-License-Identifier: Apache-2.0
// A game controller plays as the keys do: a virtual controller of SDL's own
// presses its buttons, and the events reach the game's input as keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_events.h"

namespace pellumo {
namespace {

// Presses each button of a virtual SDL controller and checks which key reaches the engine's input.
// The controller is attached first, and a first drain handles its arrival, without which there is
// no open stick to press. Each case then presses and releases one button, draining the events
// after both, and compares what was gathered with the expected key.
TEST(GameController, TheDpadABAndStartArriveAsTheirKeys) {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    std::string why;
    auto platform = platform::HeadlessPlatform::Create(540, 960, &why);
    ASSERT_TRUE(platform) << why;
    engine::Engine engine;
    // The controller's arrival opens it, as the window's event loop does.
    std::vector<std::string> keys;
    bool back = false, enter = false;
    // One frame's worth of input: refresh the controller state, hand over the queued events, then
    // note the result before EndFrame closes the frame. The flags are or-ed, so a press seen in
    // one drain is still known after the next.
    auto drain = [&] {
        SDL_GameControllerUpdate();
        for (SDL_Event e; SDL_PollEvent(&e);)
            platform::HandleSdlEvent(engine, platform->renderer(), e);
        keys.insert(keys.end(), engine.input.keys.begin(), engine.input.keys.end());
        back |= engine.input.backPressed, enter |= engine.input.keyEnter;
        engine.input.EndFrame();
    };
    drain();
    // SDL finds a stick by instance ID only once it is open, so null here means the arrival event
    // opened nothing.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr) << "the controller was not opened on its arrival";
    struct Case {
        SDL_GameControllerButton button;
        const char* key;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "up"},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right"},
        {SDL_CONTROLLER_BUTTON_A, "return"},       {SDL_CONTROLLER_BUTTON_B, "escape"},
        {SDL_CONTROLLER_BUTTON_START, "s"},        {SDL_CONTROLLER_BUTTON_Y, nullptr},
    };
    for (const Case& c : cases) {
        keys.clear();
        // Start each case afresh, or the key of the case before would count again.
        back = enter = false;
        SDL_JoystickSetVirtualButton(stick, c.button, 1);
        drain();
        SDL_JoystickSetVirtualButton(stick, c.button, 0);
        drain();
        // The keys of both drains are compared, so a button must give its key exactly once and its
        // release must add none. Y has no key and must leave the list empty.
        if (c.key)
            EXPECT_EQ(keys, std::vector<std::string>{c.key}) << c.key;
        else
            EXPECT_TRUE(keys.empty());
        // The null check comes first because a std::string can't be built from Y's null key.
        EXPECT_EQ(back, c.key && std::string(c.key) == "escape") << (c.key ? c.key : "none");
        EXPECT_EQ(enter, c.key && std::string(c.key) == "return") << (c.key ? c.key : "none");
    }
    SDL_JoystickDetachVirtual(index);
    SDL_Quit();
}

}  // namespace
}  // namespace pellumo
