#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Random access to the decoded samples of a sound file as 32-bit floats. Made by extension
// through a Creator; main thread only (one loader must not be read from two threads at once).
class SoundFileLoader {
public:
    class Creator {
    public:
        virtual ~Creator() = default;
        virtual std::shared_ptr<SoundFileLoader> create(const std::wstring& path) = 0;
    };

    virtual ~SoundFileLoader() = default;

    // Decodes frames from `position` (updated) into `output`, always as interleaved stereo
    // (a mono file fills only the left slots), starting at frame `firstFrame` up to
    // count ÷ channels. Returns the frame index reached; at the end of the data (after
    // getLength() frames at most) `position` goes back to 0, so calling again with the returned
    // index loops the file.
    virtual int read(float* output, int64_t& position, int count, int firstFrame) = 0;
    virtual int64_t getLength() = 0;
    virtual double getSampleRate() = 0;
    virtual int getChannels() = 0;
    virtual std::wstring getFilePath() = 0;
};
