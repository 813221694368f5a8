#pragma once

#include <string>

// A built-in image that is not an atlas: an encoded image file in memory and the name it is
// registered under.
class SingleImage {
public:
    virtual ~SingleImage() = default;
    [[nodiscard]] virtual std::wstring name() = 0;

    const unsigned char* imageData = nullptr;
    int imageDataSize = 0;
};
