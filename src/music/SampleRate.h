#pragma once

// The synthesiser's fixed rate in frames per second: every unit and voice runs at it whatever
// rate the audio device asks for.
inline constexpr int kSynthSampleRate = 44100;
