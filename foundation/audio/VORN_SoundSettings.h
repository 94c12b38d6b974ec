#pragma once
// The sound settings as the sound players read them: from the preferences store component when
// the scene has one (its fields, which callers change before they are saved), else from the
// stored preferences with the same defaults. Main thread.

class VORN_SoundSettings {
public:
    VORN_SoundSettings() = delete;

    // "play_game_sound": sound effects on (default on).
    static bool PlayGameSound();
    // "play_game_music": the user's music switch (default on).
    static bool PlayGameMusic();
    // "music_on": the stored volume of the background-music player (default 0).
    static int MusicValue();
};
