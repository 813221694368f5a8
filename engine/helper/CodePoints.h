#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

// Whole code points of text held in 16-bit units (UTF-16: wchar_t on Windows, char16_t) or in
// 32-bit units (UTF-32: wchar_t elsewhere, char32_t), and their UTF-8 form. 16-bit text carries
// a code point above U+FFFF as a surrogate pair, which is read, counted, cut and converted as
// one character; a surrogate without its partner, and a 32-bit value that is no code point,
// reads as U+FFFD. Everything that walks the engine's wide strings character by character goes
// through WideCodePoints, so both widths run the same logic; the tests run the 16-bit path with
// char16_t on every platform (CodePointsTest).
//
//     for (char32_t c : WideCodePoints(text)) ...
template <typename Unit>
class CodePoints {
    static_assert(sizeof(Unit) == 2 || sizeof(Unit) == 4, "UTF-16 or UTF-32 units");

public:
    using String = std::basic_string<Unit>;
    using View = std::basic_string_view<Unit>;

    static constexpr char32_t kReplacement = 0xFFFD;
    static constexpr bool kHasPairs = sizeof(Unit) == 2;

    [[nodiscard]] static constexpr bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
    [[nodiscard]] static constexpr bool isCodePoint(char32_t c) { return c <= 0x10FFFF && !isSurrogate(c); }

    // The code point that starts at text[i] (i < length); moves i past its units.
    static char32_t decode(const Unit* text, std::size_t length, std::size_t& i) {
        const auto first = static_cast<char32_t>(text[i++]);
        if constexpr (kHasPairs) {
            const char32_t unit = first & 0xFFFF;
            if (!isSurrogate(unit)) {
                return unit;
            }
            if (unit <= 0xDBFF && i < length) {
                const char32_t low = static_cast<char32_t>(text[i]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    ++i;
                    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
            }
            return kReplacement;
        } else {
            return isCodePoint(first) ? first : kReplacement;
        }
    }

    // Appends `c` in this width's units; U+FFFD for what is no code point.
    static void append(char32_t c, String& out) {
        if (!isCodePoint(c)) {
            c = kReplacement;
        }
        if constexpr (kHasPairs) {
            if (c >= 0x10000) {
                c -= 0x10000;
                out += static_cast<Unit>(0xD800 + (c >> 10));
                out += static_cast<Unit>(0xDC00 + (c & 0x3FF));
                return;
            }
        }
        out += static_cast<Unit>(c);
    }

    [[nodiscard]] static String encode(char32_t c) {
        String out;
        append(c, out);
        return out;
    }

    // Units in the longest start of `text` that holds at most maxCodePoints code points: a cut
    // there never separates the two halves of a pair.
    [[nodiscard]] static std::size_t prefixUnits(View text, std::size_t maxCodePoints) {
        std::size_t i = 0;
        for (std::size_t n = 0; n < maxCodePoints && i < text.size(); ++n) {
            decode(text.data(), text.size(), i);
        }
        return i;
    }

    // The first maxCodePoints code points of `text`, units unchanged.
    [[nodiscard]] static String truncated(View text, std::size_t maxCodePoints) {
        return String(text.substr(0, prefixUnits(text, maxCodePoints)));
    }

    [[nodiscard]] static std::size_t count(View text) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < text.size(); ++n) {
            decode(text.data(), text.size(), i);
        }
        return n;
    }

    // Bytes of `c` in UTF-8 (3 for U+FFFD, which replaces what is no code point).
    [[nodiscard]] static constexpr std::size_t utf8Bytes(char32_t c) {
        if (c < 0x80) {
            return 1;
        }
        if (c < 0x800) {
            return 2;
        }
        if (c < 0x10000 || !isCodePoint(c)) {
            return 3;
        }
        return 4;
    }

    [[nodiscard]] static std::size_t utf8Size(View text) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < text.size();) {
            bytes += utf8Bytes(decode(text.data(), text.size(), i));
        }
        return bytes;
    }

    // The whole text in UTF-8, zero units included.
    [[nodiscard]] static std::string toUtf8(View text) {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            appendUtf8(decode(text.data(), text.size(), i), out);
        }
        return out;
    }

    // The whole byte string (zero bytes included) in this width's units. Malformed, overlong
    // and surrogate sequences become U+FFFD, each consuming its longest valid start (at least
    // one byte), as the Unicode "maximal subpart" practice does.
    [[nodiscard]] static String fromUtf8(std::string_view bytes) {
        String out;
        out.reserve(bytes.size());
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t i = 0; i < bytes.size();) {
            append(decodeUtf8(data, bytes.size(), i), out);
        }
        return out;
    }

    static void appendUtf8(char32_t c, std::string& out) {
        if (!isCodePoint(c)) {
            c = kReplacement;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    static char32_t decodeUtf8(const unsigned char* bytes, std::size_t length, std::size_t& i) {
        const unsigned char lead = bytes[i++];
        if (lead < 0x80) {
            return lead;
        }
        int continuation = 0;
        char32_t c = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            c = lead & 0x0F;
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            c = lead & 0x07;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return kReplacement;
        }
        for (int k = 0; k < continuation; ++k) {
            if (i >= length || bytes[i] < lower || bytes[i] > upper) {
                return kReplacement;
            }
            c = (c << 6) | (bytes[i++] & 0x3F);
            lower = 0x80;
            upper = 0xBF;
        }
        return c;
    }

    // Walks a text code point by code point; offset() is the unit index where the current
    // one starts.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = char32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = char32_t;

        Iterator() = default;
        Iterator(View text, std::size_t at) : text(text), at(at) { read(); }
        char32_t operator*() const { return current; }
        Iterator& operator++() {
            at = next;
            read();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return at == other.at; }
        bool operator!=(const Iterator& other) const { return at != other.at; }
        [[nodiscard]] std::size_t offset() const { return at; }

    private:
        void read() {
            next = at;
            current = at < text.size() ? decode(text.data(), text.size(), next) : 0;
        }

        View text;
        std::size_t at = 0;
        std::size_t next = 0;
        char32_t current = 0;
    };

    explicit CodePoints(View text) : text(text) {}
    // All code points of the text.
    [[nodiscard]] std::u32string toUtf32() const { return std::u32string(begin(), end()); }
    [[nodiscard]] Iterator begin() const { return Iterator(text, 0); }
    [[nodiscard]] Iterator end() const { return Iterator(text, text.size()); }

private:
    View text;
};

// The engine's wide strings: UTF-16 on Windows, UTF-32 elsewhere.
using WideCodePoints = CodePoints<wchar_t>;
