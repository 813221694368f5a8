// Draws the game's built-in images and writes them as RGBA PNG files:
//   MainAtlas.png    1024 × 512, the six white shapes of the main atlas
//   PlayerTrail.png  64 × 8, the texture of the player's trail ribbon
//   DefaultLine.png  8 × 8, the renderer's default line image "-default-line-"
// Every pixel is white; the shapes live in the alpha channel. It also draws the program's icon
// from the same shapes, in colour (the white disc among flowers on a dark field):
//   lunnet-<size>.png  size × size for 48, 64, 128, 256 and 512 pixels
//   lunnet.ico         the Windows icon: 16, 24, 32, 48, 64, 128 and 256 pixels, the small ones
//                      drawn at their own size, the 256-pixel one the same PNG as lunnet-256.png
// The files are committed (the built-in images are compiled into the program, the icons are
// installed), so this only needs running after a change here, from the repository's root:
//   lunnet-image-generator [images folder, default "assets"] [icons folder, default "packaging/icons"]
//                          [Windows icon folder, default "packaging/windows"]
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/IconFile.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// An 8-bit alpha mask that becomes a white RGBA image.
class AlphaImage {
public:
    AlphaImage(int width, int height)
        : width(width), height(height), alpha(static_cast<size_t>(width * height)) {}

    void set(int x, int y, double value) {
        alpha[static_cast<size_t>(y * width + x)] =
            static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
    }

    bool savePNG(const std::string& path) const {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) {
            std::fprintf(stderr, "Could not create a surface: %s\n", SDL_GetError());
            return false;
        }
        auto* bytes = static_cast<unsigned char*>(surface->pixels);
        for (int y = 0; y < height; ++y) {
            unsigned char* row = bytes + static_cast<size_t>(y) * surface->pitch;
            for (int x = 0; x < width; ++x) {
                row[x * 4 + 0] = 255;
                row[x * 4 + 1] = 255;
                row[x * 4 + 2] = 255;
                row[x * 4 + 3] = alpha[static_cast<size_t>(y * width + x)];
            }
        }
        const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
        if (!saved) {
            std::fprintf(stderr, "Could not write %s: %s\n", path.c_str(), SDL_GetError());
        }
        SDL_FreeSurface(surface);
        return saved;
    }

    const int width;
    const int height;

private:
    std::vector<unsigned char> alpha;
};

// Monotone cubic (Fritsch–Carlson) interpolation through points sorted by x: smooth, passes
// through every point exactly and never overshoots between them. Constant beyond the ends.
class MonotoneCurve {
public:
    MonotoneCurve(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys)) {
        const size_t n = x.size();
        std::vector<double> secant(n - 1);
        for (size_t i = 0; i + 1 < n; ++i) {
            secant[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
        }
        slope.assign(n, 0.0);
        slope[0] = secant[0];
        slope[n - 1] = secant[n - 2];
        for (size_t i = 1; i + 1 < n; ++i) {
            slope[i] = (secant[i - 1] * secant[i] <= 0.0) ? 0.0 : (secant[i - 1] + secant[i]) / 2.0;
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            if (secant[i] == 0.0) {
                slope[i] = 0.0;
                slope[i + 1] = 0.0;
                continue;
            }
            const double a = slope[i] / secant[i];
            const double b = slope[i + 1] / secant[i];
            const double length = std::hypot(a, b);
            if (length > 3.0) {
                slope[i] = 3.0 / length * a * secant[i];
                slope[i + 1] = 3.0 / length * b * secant[i];
            }
        }
    }

    double operator()(double at) const {
        if (at <= x.front())
            return y.front();
        if (at >= x.back())
            return y.back();
        const size_t i = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), at) - x.begin()) - 1;
        const double h = x[i + 1] - x[i];
        const double t = (at - x[i]) / h;
        const double t2 = t * t;
        const double t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * h * slope[i] +
               (-2 * t3 + 3 * t2) * y[i + 1] + (t3 - t2) * h * slope[i + 1];
    }

private:
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> slope;
};

// The alpha of a round shape in a size × size square by distance from its centre. `fromEdge`
// lists the alpha of the centre row's pixels from the square's edge inwards; `inside` is the
// alpha of everything nearer the centre than the last listed pixel. The listed pixels are the
// curve's points, so the centre row (both rows through the centre of an even square) shows
// exactly the listed values and every other pixel follows the same curve by its distance from
// the centre. Alpha falls to 0 within one pixel outside the outermost listed pixel.
MonotoneCurve roundProfile(int size, const std::vector<double>& fromEdge, double inside) {
    const double centre = size / 2.0;
    const double rowOffset = (size / 2 + 0.5) - centre;  // 0.5 for an even square, 0 for odd
    std::vector<double> distances;
    std::vector<double> values;
    auto distanceOfPixel = [&](double i) { return std::hypot(centre - (i + 0.5), rowOffset); };
    // Points by growing distance: the inside, the listed pixels inwards-out, a clear rim.
    distances.push_back(distanceOfPixel(static_cast<double>(fromEdge.size())));
    values.push_back(inside);
    for (size_t i = fromEdge.size(); i-- > 0;) {
        distances.push_back(distanceOfPixel(static_cast<double>(i)));
        values.push_back(fromEdge[i]);
    }
    distances.push_back(distances.back() + 1.0);
    values.push_back(0.0);
    return MonotoneCurve(distances, values);
}

// Draws the round shape of `roundProfile` centred in the size × size square at (left, top).
void drawRoundShape(AlphaImage& image, int left, int top, int size, const std::vector<double>& fromEdge,
                    double inside) {
    const double centre = size / 2.0;
    const MonotoneCurve curve = roundProfile(size, fromEdge, inside);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            image.set(left + x, top + y, curve(distance));
        }
    }
}

// The droplet: a pointed top, widest (26 pixels at half alpha) around row 36 and a round
// bottom ending in row 52; its edge is anti-aliased over 4 pixels by the distance from each
// pixel centre to the outline.
void drawDroplet(AlphaImage& image, int left, int top, int width, int height) {
    const double centreX = width / 2.0;
    const double tipY = 3.5;
    const double bellyY = 37.5;
    const double radius = 13.5;
    // Half the droplet's width at height y: a sine-shaped taper from the tip to the belly
    // (smooth where it meets the round bottom), then a half circle.
    auto halfWidth = [&](double y) {
        if (y <= tipY)
            return 0.0;
        if (y <= bellyY)
            return radius * std::pow(std::sin(kPi / 2.0 * (y - tipY) / (bellyY - tipY)), 1.5);
        const double below = y - bellyY;
        return below >= radius ? 0.0 : std::sqrt(radius * radius - below * below);
    };
    std::vector<std::pair<double, double>> outline;
    for (double y = tipY; y <= bellyY + radius; y += 0.01) {
        outline.emplace_back(centreX - halfWidth(y), y);
        outline.emplace_back(centreX + halfWidth(y), y);
    }
    constexpr double kEdgeWidth = 4.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            double nearest = 1e9;
            for (const auto& [ox, oy] : outline) {
                nearest = std::min(nearest, std::hypot(px - ox, py - oy));
            }
            const bool inside = std::fabs(px - centreX) < halfWidth(py);
            const double signedDistance = inside ? nearest : -nearest;
            const double t = std::clamp(signedDistance / kEdgeWidth + 0.5, 0.0, 1.0);
            image.set(left + x, top + y, 255.0 * t * t * (3.0 - 2.0 * t));
        }
    }
}

// The centre-row profiles of the atlas's round shapes, from the square's edge inwards.
const std::vector<double> kFlowerEdge = {2, 4, 7, 13, 20, 31, 44, 61, 81, 103, 212};
const std::vector<double> kPlayerBlurEdge = {2,   4,   8,   15,  26,  40,  59,  81,  107, 135,
                                             161, 186, 206, 223, 235, 243, 249, 252, 254, 254};
const std::vector<double> kPlayerEdge = {4, 13, 34, 72, 194};

std::vector<double> flowerRingEdge() {
    std::vector<double> ring = {3, 9, 20, 41, 71, 125};
    ring.insert(ring.end(), 23, 255.0);
    ring.insert(ring.end(), {247, 105, 67, 38, 19, 8, 3, 1});
    return ring;
}

AlphaImage drawMainAtlas() {
    AlphaImage atlas(1024, 512);

    // "FlowerRing", 502 × 502 at (0, 0): a ring, opaque for 23 pixels, clear inside.
    drawRoundShape(atlas, 0, 0, 502, flowerRingEdge(), 0.0);

    // "Flower", 128 × 128 at (503, 0): a disc of radius about 53 with a soft halo.
    drawRoundShape(atlas, 503, 0, 128, kFlowerEdge, 255.0);

    // "PlayerBlur", 64 × 64 at (632, 0): a blurred disc, opaque within a radius of about 12.
    drawRoundShape(atlas, 632, 0, 64, kPlayerBlurEdge, 255.0);

    // "Player", 55 × 55 at (697, 0): a disc of radius about 23 with a 4-pixel soft edge.
    drawRoundShape(atlas, 697, 0, 55, kPlayerEdge, 255.0);

    // "PlayerBullet", 32 × 53 at (753, 0).
    drawDroplet(atlas, 753, 0, 32, 53);

    // "Blob", 32 × 32 at (786, 0): a disc of radius about 12.5 with a soft edge.
    drawRoundShape(atlas, 786, 0, 32, {26, 83, 148, 248}, 255.0);
    return atlas;
}

// Every row the same: a ramp up over 20 pixels, 24 opaque pixels, the ramp down again.
AlphaImage drawPlayerTrail() {
    std::vector<double> row = kPlayerBlurEdge;
    row.insert(row.end(), 24, 255.0);
    row.insert(row.end(), kPlayerBlurEdge.rbegin(), kPlayerBlurEdge.rend());

    AlphaImage trail(64, 8);
    for (int y = 0; y < trail.height; ++y) {
        for (int x = 0; x < trail.width; ++x) {
            trail.set(x, y, row[static_cast<size_t>(x)]);
        }
    }
    return trail;
}

// A soft-edged stripe across the width, the same in every row.
AlphaImage drawDefaultLine() {
    const double row[8] = {2, 33, 192, 255, 255, 192, 33, 2};
    AlphaImage line(8, 8);
    for (int y = 0; y < line.height; ++y) {
        for (int x = 0; x < line.width; ++x) {
            line.set(x, y, row[x]);
        }
    }
    return line;
}

struct Colour {
    double red;
    double green;
    double blue;
};

// Hue, saturation and lightness in 0 … 1 to RGB, the formula the game colours its field with.
Colour hsl(double hue, double saturation, double lightness) {
    const double q =
        lightness < 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2.0 * lightness - q;
    const auto channel = [&](double t) {
        t -= std::floor(t);
        if (t < 1.0 / 6.0)
            return p + (q - p) * 6.0 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3.0)
            return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
        return p;
    };
    return {channel(hue + 1.0 / 3.0), channel(hue), channel(hue - 1.0 / 3.0)};
}

// An RGBA image: an opaque picture (layers laid over each other) cut out by a coverage mask.
class ColourImage {
public:
    explicit ColourImage(int size) : size(size), pixels(static_cast<size_t>(size * size)) {}

    // Lays `colour` over the pixel with opacity `alpha` (0 … 1), as the game blends its images.
    void blend(int x, int y, const Colour& colour, double alpha) {
        Pixel& pixel = pixels[static_cast<size_t>(y * size + x)];
        const double a = std::clamp(alpha, 0.0, 1.0);
        pixel.colour.red += (colour.red - pixel.colour.red) * a;
        pixel.colour.green += (colour.green - pixel.colour.green) * a;
        pixel.colour.blue += (colour.blue - pixel.colour.blue) * a;
    }

    void setCoverage(int x, int y, double coverage) {
        pixels[static_cast<size_t>(y * size + x)].coverage = std::clamp(coverage, 0.0, 1.0);
    }

    // Red, green, blue and alpha bytes, top row first.
    std::vector<unsigned char> rgba() const {
        const auto byte = [](double value) {
            return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
        };
        std::vector<unsigned char> bytes;
        bytes.reserve(pixels.size() * 4);
        for (const Pixel& pixel : pixels) {
            bytes.insert(bytes.end(), {byte(pixel.colour.red), byte(pixel.colour.green), byte(pixel.colour.blue),
                                       byte(pixel.coverage)});
        }
        return bytes;
    }

    bool savePNG(const std::string& path) const {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) {
            std::fprintf(stderr, "Could not create a surface: %s\n", SDL_GetError());
            return false;
        }
        const std::vector<unsigned char> bytes = rgba();
        const size_t rowBytes = static_cast<size_t>(size) * 4;
        for (int y = 0; y < size; ++y) {
            std::copy_n(bytes.begin() + static_cast<long>(y * rowBytes), rowBytes,
                        static_cast<unsigned char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
        }
        const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
        if (!saved) {
            std::fprintf(stderr, "Could not write %s: %s\n", path.c_str(), SDL_GetError());
        }
        SDL_FreeSurface(surface);
        return saved;
    }

    const int size;

private:
    struct Pixel {
        Colour colour{0.0, 0.0, 0.0};
        double coverage = 0.0;
    };
    std::vector<Pixel> pixels;
};

// Lays one of the atlas's round shapes over the icon, tinted and scaled so that its square of
// `shapeSize` pixels spans 2 × `radius` icon pixels around (centreX, centreY), as the game
// draws its images. Coordinates in icon pixels.
void blendRoundShape(ColourImage& image, const MonotoneCurve& profile, int shapeSize, double centreX,
                     double centreY, double radius, const Colour& colour, double alpha) {
    const double shapePerPixel = shapeSize / (2.0 * radius);
    for (int y = 0; y < image.size; ++y) {
        for (int x = 0; x < image.size; ++x) {
            const double distance = std::hypot(x + 0.5 - centreX, y + 0.5 - centreY) * shapePerPixel;
            if (distance < shapeSize) {
                image.blend(x, y, colour, alpha * profile(distance) / 255.0);
            }
        }
    }
}

// The icon: a rounded tile of the game's field, darkened so the white disc stands out, with
// flowers of the game's pastel colours (saturation 0.5, lightness 0.85) at several growth
// stages, one flower's ring spreading, and the player's disc in its glow near the middle.
// Drawn on a 256-unit grid scaled to `size` pixels.
ColourImage drawIcon(int size) {
    ColourImage icon(size);
    const double unit = size / 256.0;

    // The tile: 240 units square with corners of radius 44, its edge anti-aliased over one
    // pixel; the field darkens a little towards the bottom.
    const double tileMin = 8.0 * unit;
    const double tileMax = 248.0 * unit;
    const double corner = 44.0 * unit;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double dx = std::max({tileMin + corner - px, px - (tileMax - corner), 0.0});
            const double dy = std::max({tileMin + corner - py, py - (tileMax - corner), 0.0});
            const double outside = std::hypot(dx, dy) - corner;
            icon.setCoverage(x, y, 0.5 - outside);
            const double depth = (py - tileMin) / (tileMax - tileMin);
            icon.blend(x, y, hsl(0.62, 0.25, 0.26 - 0.08 * depth), 1.0);
        }
    }

    struct IconFlower {
        double x, y, radius, hue;
    };
    const IconFlower flowers[] = {
        {66, 70, 38, 0.93},  {184, 58, 28, 0.12},  {198, 172, 42, 0.52},
        {70, 190, 30, 0.31}, {140, 222, 16, 0.74}, {226, 108, 14, 0.02},
    };
    const MonotoneCurve flowerProfile = roundProfile(128, kFlowerEdge, 255.0);
    const MonotoneCurve ringProfile = roundProfile(502, flowerRingEdge(), 0.0);
    const MonotoneCurve glowProfile = roundProfile(64, kPlayerBlurEdge, 255.0);
    const MonotoneCurve playerProfile = roundProfile(55, kPlayerEdge, 255.0);

    // The blue flower's ring, half faded, under the flowers.
    const IconFlower& ringing = flowers[2];
    blendRoundShape(icon, ringProfile, 502, ringing.x * unit, ringing.y * unit, 84.0 * unit,
                    hsl(ringing.hue, 0.5, 0.85), 0.45);
    for (const IconFlower& flower : flowers) {
        blendRoundShape(icon, flowerProfile, 128, flower.x * unit, flower.y * unit, flower.radius * unit,
                        hsl(flower.hue, 0.5, 0.85), 1.0);
    }
    const Colour white{1.0, 1.0, 1.0};
    blendRoundShape(icon, glowProfile, 64, 124.0 * unit, 124.0 * unit, 50.0 * unit, white, 0.35);
    blendRoundShape(icon, playerProfile, 55, 124.0 * unit, 124.0 * unit, 30.0 * unit, white, 1.0);
    return icon;
}

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "Could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The Windows icon: the small sizes drawn for themselves (scaling the 48-pixel one down would
// blur the disc), the largest as the PNG already written for the desktop icons.
bool writeWindowsIcon(const std::string& iconFolder, const std::string& windowsFolder) {
    std::vector<iconfile::IconImage> images;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        images.push_back({size, drawIcon(size).rgba(), {}});
    }
    const std::string largest = iconFolder + "/lunnet-256.png";
    images.push_back({256, {}, readFile(largest)});
    std::string error;
    const std::vector<unsigned char> ico = iconfile::encodeIco(images, error);
    if (ico.empty()) {
        std::fprintf(stderr, "Could not make the Windows icon: %s (from %s)\n", error.c_str(), largest.c_str());
        return false;
    }
    return writeFile(windowsFolder + "/lunnet.ico", ico);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "assets";
    const std::string iconFolder = argc > 2 ? argv[2] : "packaging/icons";
    const std::string windowsFolder = argc > 3 ? argv[3] : "packaging/windows";
    IMG_Init(IMG_INIT_PNG);
    bool saved = drawMainAtlas().savePNG(folder + "/MainAtlas.png") &&
                 drawPlayerTrail().savePNG(folder + "/PlayerTrail.png") &&
                 drawDefaultLine().savePNG(folder + "/DefaultLine.png");
    if (saved) {
        std::printf("Wrote MainAtlas.png, PlayerTrail.png and DefaultLine.png to %s\n", folder.c_str());
    }
    for (const int size : {48, 64, 128, 256, 512}) {
        const std::string name = "lunnet-" + std::to_string(size) + ".png";
        saved = saved && drawIcon(size).savePNG(iconFolder + "/" + name);
        if (saved) {
            std::printf("Wrote %s to %s\n", name.c_str(), iconFolder.c_str());
        }
    }
    saved = saved && writeWindowsIcon(iconFolder, windowsFolder);
    if (saved) {
        std::printf("Wrote lunnet.ico to %s\n", windowsFolder.c_str());
    }
    IMG_Quit();
    return saved ? 0 : 1;
}
