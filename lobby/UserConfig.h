#pragma once
// The user's own sound and vibration settings, kept in config.json of the user id's folder. The
// fields are also the keys of its JSON text; a new record has all four off.

#include <string>

class UserConfig {
public:
    bool m = false;   // play the game music
    bool s = false;   // play the game sounds
    bool vs = false;  // vibrate in the last seconds of a count-down
    bool vt = false;  // vibrate when it is the user's turn

    bool PlayGameMusic() const { return m; }
    void PlayGameMusic(bool v) { m = v; }
    bool PlayGameSound() const { return s; }
    void PlayGameSound(bool v) { s = v; }
    bool VibrateLastSeconds() const { return vs; }
    void VibrateLastSeconds(bool v) { vs = v; }
    bool VibrateMyTurn() const { return vt; }
    void VibrateMyTurn(bool v) { vt = v; }

    // Keys that are present with a bool value overwrite the fields. Throws std::invalid_argument for
    // text that is not a JSON object.
    void Overwrite(const std::string& json);
    std::string ToJson() const;

    // Reads config.json of the folder uid over the fields; false (after the failure hook for an
    // unreadable text) when the file is missing, empty or not a record.
    bool LoadFile(const std::string& uid);
    // Writes config.json of the folder uid; a failure goes to the hook only.
    void SaveFile(const std::string& uid) const;
};
