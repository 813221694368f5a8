#pragma once

// Data the game keeps for the whole run; the application holds the one instance and hands it
// to whoever asks. This game keeps nothing in it.
class GlobalData {
public:
    virtual ~GlobalData() = default;
};
