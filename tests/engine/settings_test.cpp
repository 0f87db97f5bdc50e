// SPDX-License-Identifier: Apache-2.0
#include "engine/settings.h"

#include <gtest/gtest.h>

#include "engine/sounds.h"

using pellumo::engine::Preferences;
using pellumo::engine::RecordingAudio;
using pellumo::engine::Settings;
using pellumo::engine::Sounds;

namespace {

// Checks that settings are a thin layer over Preferences, and that sounds obey the sound switch
// kept there. Settings turns a switch number into a key and hands texts through by name. Sounds
// asks the same store before it plays, so a change made through one Settings object is seen by
// others.
TEST(SettingsTest, SwitchesAreStoredAsKeyAndNumberAndTextsByName) {
    Preferences prefs;
    Settings settings(&prefs);
    settings.SetSwitchValue(pellumo::_iSwitchTextColorIndex, 7);
    settings.SetString(pellumo::kPrefUserName, "Ann");
    EXPECT_EQ(prefs.GetInt("key1073", -1), 7);
    EXPECT_EQ(prefs.GetString("username", ""), "Ann");
    EXPECT_EQ(settings.GetSwitchValue(pellumo::_iSwitchTextColorIndex, 0), 7);
    // Callers pass their own default: 1070 reads differently for two readers.
    EXPECT_EQ(settings.GetSwitchValue(pellumo::_iSwitch_SubmitToGooglePlay, 0), 0);
    EXPECT_EQ(settings.GetSwitchValue(pellumo::_iSwitch_SubmitToGooglePlay, 1), 1);
    // Reading with a default must not store it, or the first reader's default would decide for the
    // second.
    EXPECT_FALSE(prefs.HasKey("key1070"));
}

TEST(SettingsTest, WithoutAPreferencesFileReadsGiveDefaultsAndWritesAreDropped) {
    Settings none;
    none.SetSwitchValue(pellumo::_iSwitchSound, 0);
    none.SetString(pellumo::kPrefGuestUserName, "x");
    EXPECT_EQ(none.GetSwitchValue(pellumo::_iSwitchSound, 1), 1);
    EXPECT_EQ(none.GetString(pellumo::kPrefGuestUserName, "-"), "-");
}

TEST(SoundsTest, SoundSwitchDefaultsOnAndSilencesEverything) {
    Preferences prefs;
    RecordingAudio audio;
    Sounds sounds(&audio, Settings(&prefs));
    sounds.Play("winpoint.wav");
    sounds.Play("no-such.wav");
    // A sound that isn't known is replaced by the click rather than dropped.
    EXPECT_EQ(audio.TakePlayed(), (std::vector<std::string>{"winpoint.wav", "click2.wav"}));
    // Sound is on because the default says so, with nothing written.
    EXPECT_FALSE(prefs.HasKey("key999"));
    // Set after Sounds was built, so the switch has to be read when a sound is played.
    Settings(&prefs).SetSwitchValue(pellumo::_iSwitchSound, 0);
    sounds.Play("switch3.wav");
    EXPECT_TRUE(audio.TakePlayed().empty());
    Sounds(nullptr, Settings(&prefs)).Play("click2.wav");  // no audio device: nothing to do
}

}  // namespace
